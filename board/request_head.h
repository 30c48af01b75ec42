#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A request's head (its request line and headers) looked at as its bytes come, before any
// HTTP parser reads them: what the board takes, and what it answers at once with a status of
// its own. The board serves pages: GET and HEAD, without a body, one request at a time.
namespace kovit::board {

// The only methods the board answers; anything else is 405 with this Allow.
inline constexpr const char* kAllowedMethods = "GET, HEAD";

class HeadScan {
 public:
  enum class Verdict {
    kMore,          // no whole head yet, and nothing wrong so far
    kWhole,         // a whole head the board takes
    kTooLarge,      // 431: more bytes or lines than the bound before the head's end
    kBadRequest,    // 400: not a request line and headers, raw bytes in the target, a body,
                    // or bytes after the head (a second request before the first's answer)
    kNotAllowed,    // 405: a method other than GET and HEAD
    kNotSupported,  // 505: not HTTP/1.0 or HTTP/1.1
  };

  HeadScan(qint64 most_bytes, int most_lines) : most_bytes_(most_bytes), most_lines_(most_lines) {}

  // The next bytes of the connection, as they came; the verdict on everything since the head
  // began. Once it is not kMore it stays what it was until Reset.
  Verdict Feed(QByteArrayView bytes);
  // The next request's head begins.
  void Reset();
  // Whether a byte of a head has come since it began.
  bool Started() const { return !head_.isEmpty() || verdict_ != Verdict::kMore; }
  Verdict verdict() const { return verdict_; }

 private:
  Verdict Judge(qsizetype end) const;

  qint64 most_bytes_;
  int most_lines_;
  QByteArray head_;  // at most most_bytes_ + the last piece
  Verdict verdict_ = Verdict::kMore;
};

}  // namespace kovit::board
