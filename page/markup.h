#pragma once

#include <QString>

namespace kovit::page {

// `text` safe inside HTML or SVG, as an element's text or a quoted attribute's value: serial
// numbers, station and jig names come from the stations, and a '<' in one must stay a word.
QString Escaped(const QString& text);

}  // namespace kovit::page
