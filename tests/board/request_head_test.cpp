// A request's head judged as its bytes come, each row a head an attacker or a careless client
// can send, whole or in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/request_head.h"

namespace kovit::board {
namespace {

using Verdict = HeadScan::Verdict;

// Feeds request heads to HeadScan and checks its verdicts, with no socket involved. The first test
// runs a table: a row gets a scan of its own, its pieces go to Feed in order, and the verdict
// after the last piece is compared with the row's. The second keeps one scan and calls Reset
// between two heads, since what a scan has taken in carries over from one Feed to the next.
struct Case {
  const char* name;
  std::vector<std::string> pieces;  // as they come, one read each
  Verdict verdict;
};

// The lines bring their own CRLF, so a row adds just the blank line that ends the head. A hundred
// of them come to under 1 KB, so the rows using them test the limit on lines, not the one on
// bytes.
std::string Lines(int n) {
  std::string lines;
  for (int i = 0; i < n; ++i) lines += "X-" + std::to_string(i) + ": y\r\n";
  return lines;
}

TEST(HeadScan, JudgesEachHeadAsItsBytesCome) {
  const std::string big(20 * 1024, 'a');
  // The TLS row gives its length, 11, because its bytes include zeros: built from the literal
  // alone, the string would stop after four.
  const std::vector<Case> cases{
      {"a page", {"GET / HTTP/1.1\r\nHost: board\r\n\r\n"}, Verdict::kWhole},
      {"HEAD", {"HEAD /unit/A1 HTTP/1.0\r\n\r\n"}, Verdict::kWhole},
      {"lines ended by LF alone", {"GET / HTTP/1.1\nHost: b\n\n"}, Verdict::kWhole},
      {"its end split between reads",
       {"GET / HTTP/1.1\r\nHost: b\r", "\n", "\r", "\n"},
       Verdict::kWhole},
      {"not all there yet", {"GET / HTTP/1.1\r\nHost: b"}, Verdict::kMore},
      {"a 20 KB header at once",
       {"GET / HTTP/1.1\r\nX-Big: " + big + "\r\n\r\n"},
       Verdict::kTooLarge},
      // The draft looked at each read alone: a head sent in small pieces passed any size.
      {"a 20 KB header a kilobyte a read",
       [&] {
         // No piece here is over 1024 bytes, but the twenty together make 20480, past the 16384
         // the scan is given.
         std::vector<std::string> pieces{"GET / HTTP/1.1\r\nX-Big: "};
         for (int i = 0; i < 20; ++i) pieces.push_back(std::string(1024, 'a'));
         pieces.push_back("\r\n\r\n");
         return pieces;
       }(),
       Verdict::kTooLarge},
      {"100 header lines", {"GET / HTTP/1.1\r\n" + Lines(100) + "\r\n"}, Verdict::kWhole},
      {"101 header lines", {"GET / HTTP/1.1\r\n" + Lines(101) + "\r\n"}, Verdict::kTooLarge},
      {"POST", {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nx=1"}, Verdict::kNotAllowed},
      {"PUT", {"PUT /unit/A1 HTTP/1.1\r\n\r\n"}, Verdict::kNotAllowed},
      {"DELETE", {"DELETE /unit/A1 HTTP/1.1\r\n\r\n"}, Verdict::kNotAllowed},
      {"a chunked POST",
       {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"},
       Verdict::kNotAllowed},
      {"a GET with a body", {"GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\n"}, Verdict::kBadRequest},
      {"a second request before the first's answer",
       {"GET / HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\n\r\n"},
       Verdict::kBadRequest},
      {"bytes after a whole head, later", {"GET / HTTP/1.1\r\n\r\n", "G"}, Verdict::kBadRequest},
      {"a raw byte past ASCII in the target",
       {"GET /unit/\xff\xfe HTTP/1.1\r\n\r\n"},
       Verdict::kBadRequest},
      {"a space in the target", {"GET /unit/a b HTTP/1.1\r\n\r\n"}, Verdict::kBadRequest},
      {"an absolute target", {"GET http://elsewhere/ HTTP/1.1\r\n\r\n"}, Verdict::kBadRequest},
      {"a folded header", {"GET / HTTP/1.1\r\nX-A: b\r\n c\r\n\r\n"}, Verdict::kBadRequest},
      {"a control byte in a value", {"GET / HTTP/1.1\r\nX-A: b\x01\r\n\r\n"}, Verdict::kBadRequest},
      {"no colon", {"GET / HTTP/1.1\r\nnonsense\r\n\r\n"}, Verdict::kBadRequest},
      {"no version", {"GET /\r\n\r\n"}, Verdict::kBadRequest},
      {"HTTP/2's preface", {"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"}, Verdict::kBadRequest},
      {"HTTP/1.2", {"GET / HTTP/1.2\r\n\r\n"}, Verdict::kNotSupported},
      {"TLS to the plain port",
       {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)},
       Verdict::kMore},
  };
  for (const Case& c : cases) {
    HeadScan scan(16 * 1024, 100);
    Verdict verdict = Verdict::kMore;
    // Later verdicts replace earlier ones, so a row can turn: a whole head followed by "G" must
    // end as kBadRequest.
    for (const std::string& piece : c.pieces) verdict = scan.Feed(piece);
    EXPECT_EQ(verdict, c.verdict) << c.name;
  }
}

// After an answer the next head is judged afresh; a verdict other than kMore holds.
TEST(HeadScan, StartsAfreshForTheNextHead) {
  HeadScan scan(64, 4);
  EXPECT_FALSE(scan.Started());
  EXPECT_EQ(scan.Feed("GET / HTTP/1.1\r\n\r\n"), Verdict::kWhole);
  scan.Reset();
  EXPECT_FALSE(scan.Started());
  EXPECT_EQ(scan.Feed("G"), Verdict::kMore);
  EXPECT_TRUE(scan.Started());
  // One byte is already in, so this makes 101 against a limit of 64. The blank line fed next must
  // not turn the verdict into kWhole.
  EXPECT_EQ(scan.Feed(std::string(100, 'x')), Verdict::kTooLarge);
  EXPECT_EQ(scan.Feed("\r\n\r\n"), Verdict::kTooLarge);
}

}  // namespace
}  // namespace kovit::board
