#include "page/markup.h"

namespace kovit::page {

// Each character is replaced once, in a single pass, so the entities written are not escaped
// again; a text that comes in already escaped is: "&lt;" becomes "&amp;lt;".
QString Escaped(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace kovit::page
