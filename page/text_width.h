#pragma once

#include <QString>

namespace kovit::page {

// A text's width in a browser's sans face, in units of its font size, erring wide: the widest
// letters of a sans face (m, w, ш, ж, ...) as wide as they are, capitals, digits and the rest
// of the Cyrillic letters (wider than Latin ones) as the widest of the others, spaces narrow.
// For a page that must give a text its room before any browser measures it; the browser's own
// measure is what the pages' test holds it to.
double EstimatedWidth(const QString& text);

}  // namespace kovit::page
