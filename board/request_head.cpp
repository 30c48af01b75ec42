#include "board/request_head.h"

#include <QList>
#include <algorithm>

namespace kovit::board {

namespace {

// RFC 9110's token: a method's and a header's name.
bool Token(QByteArrayView text) {
  if (text.isEmpty()) return false;
  for (const char c : text) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && !QByteArrayView("!#$%&'*+-.^_`|~").contains(c)) return false;
  }
  return true;
}

// A request target as the board takes it: a path from '/', its bytes printable ASCII (what
// else it holds is percent-encoded, and its UTF-8 checked once decoded).
bool OriginForm(QByteArrayView target) {
  if (!target.startsWith('/')) return false;
  for (const char c : target) {
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e) return false;
  }
  return true;
}

// A header's value: no control byte but a tab (bytes past ASCII are text of some code).
bool FieldValue(QByteArrayView value) {
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7f) return false;
  }
  return true;
}

QByteArrayView WithoutCr(QByteArrayView line) {
  return line.endsWith('\r') ? line.chopped(1) : line;
}

}  // namespace

void HeadScan::Reset() {
  head_.clear();
  verdict_ = Verdict::kMore;
}

HeadScan::Verdict HeadScan::Feed(QByteArrayView bytes) {
  if (verdict_ != Verdict::kMore) {
    // Whatever comes after a whole head and before its answer is a second request: the board
    // answers one at a time and takes no body.
    if (verdict_ == Verdict::kWhole && !bytes.isEmpty()) verdict_ = Verdict::kBadRequest;
    return verdict_;
  }
  const qsizetype before = head_.size();
  head_.append(bytes.data(), bytes.size());
  // The head ends at its first empty line; a client may end its lines with LF alone. Looked
  // for from just before the new bytes, so that an end split between two pieces is found.
  const qsizetype from = std::max<qsizetype>(0, before - 3);
  qsizetype end = -1;
  for (qsizetype i = from; i < head_.size(); ++i) {
    if (head_[i] != '\n') continue;
    if (i + 1 < head_.size() && head_[i + 1] == '\n') {
      end = i + 2;
      break;
    }
    if (i + 2 < head_.size() && head_[i + 1] == '\r' && head_[i + 2] == '\n') {
      end = i + 3;
      break;
    }
  }
  const qsizetype within = end < 0 ? head_.size() : end;
  // The request line and, once the head is whole, its empty line are no header lines.
  const qsizetype header_lines = head_.left(within).count('\n') - (end < 0 ? 1 : 2);
  if (within > most_bytes_ || header_lines > most_lines_) {
    verdict_ = Verdict::kTooLarge;
    head_.clear();
    return verdict_;
  }
  if (end < 0) return verdict_;
  verdict_ = Judge(end);
  if (verdict_ == Verdict::kWhole && end < head_.size()) verdict_ = Verdict::kBadRequest;
  return verdict_;
}

HeadScan::Verdict HeadScan::Judge(qsizetype end) const {
  const QList<QByteArray> lines = head_.left(end).split('\n');
  // A request line, its headers, and the empty line and what split leaves after it.
  if (lines.size() < 3) return Verdict::kBadRequest;
  const QList<QByteArray> parts = WithoutCr(lines[0]).toByteArray().split(' ');
  if (parts.size() != 3 || !Token(parts[0]) || !OriginForm(parts[1])) return Verdict::kBadRequest;
  if (!parts[2].startsWith("HTTP/")) return Verdict::kBadRequest;
  if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") return Verdict::kNotSupported;
  for (qsizetype i = 1; i + 2 < lines.size(); ++i) {
    const QByteArrayView line = WithoutCr(lines[i]);
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || !Token(line.first(colon)) || !FieldValue(line.sliced(colon + 1))) {
      return Verdict::kBadRequest;
    }
    // The board takes no body; a length or a coding that announces one is a request it cannot
    // read to its end.
    const QByteArray name = line.first(colon).toByteArray().toLower();
    const QByteArray value = line.sliced(colon + 1).toByteArray().trimmed();
    if (name == "transfer-encoding" || (name == "content-length" && value != "0")) {
      // A method the board does not answer is said so first, its body or not.
      return parts[0] == "GET" || parts[0] == "HEAD" ? Verdict::kBadRequest : Verdict::kNotAllowed;
    }
  }
  if (parts[0] != "GET" && parts[0] != "HEAD") return Verdict::kNotAllowed;
  return Verdict::kWhole;
}

}  // namespace kovit::board
