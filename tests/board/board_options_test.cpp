// How the board is told where to serve and whom: each form an administrator writes, and what
// it is refused for.
#include <gtest/gtest.h>

#include "board/board_options.h"

namespace kovit::board {
namespace {

TEST(BoardOptions, ListenAddressesAndNetworksAsWritten) {
  struct Listen {
    const char* text;
    const char* address;  // nullptr: refused
    int port;
  };
  // A port without an address means the loopback, and port 0 is accepted. Host names, a port above
  // 65535 and an unclosed bracket are refused.
  for (const Listen& c : {Listen{"127.0.0.1:8080", "127.0.0.1", 8080},
                          {"0.0.0.0:80", "0.0.0.0", 80},
                          {"[::1]:8081", "::1", 8081},
                          {":9000", "127.0.0.1", 9000},
                          {"9001", "127.0.0.1", 9001},
                          {"127.0.0.1:0", "127.0.0.1", 0},
                          {"localhost:8080", nullptr, 0},
                          {"127.0.0.1:65536", nullptr, 0},
                          {"[::1:8080", nullptr, 0}}) {
    const auto where = ListenAddressNamed(c.text);
    ASSERT_EQ(static_cast<bool>(where), c.address != nullptr) << c.text;
    // A refusal that was expected has no address or port to compare.
    if (!where) continue;
    EXPECT_EQ(where->first, QHostAddress(c.address)) << c.text;
    EXPECT_EQ(where->second, c.port) << c.text;
  }
  // The uneven spaces around the commas are deliberate: they must not matter.
  const auto networks = NetworksNamed("10.0.0.0/8, 192.168.1.7 ,::1");
  ASSERT_TRUE(networks);
  ASSERT_EQ(networks->size(), 3);
  EXPECT_EQ((*networks)[0], QHostAddress::parseSubnet("10.0.0.0/8"));
  // An address without a prefix length stands for that one host: all 32 bits in IPv4, all 128 in
  // IPv6.
  EXPECT_EQ((*networks)[1].second, 32);
  EXPECT_EQ((*networks)[2].second, 128);
  // An IPv4 prefix cannot be longer than 32 bits.
  EXPECT_FALSE(NetworksNamed("10.0.0.0/33"));
  EXPECT_FALSE(NetworksNamed("plant"));
}

TEST(BoardOptions, TheCommandLineOverTheSettingsAndItsMistakes) {
  EXPECT_FALSE(BoardOptionsFrom({"kovit-line-board"}));  // no store
  // With nothing but a store given, the address and the port must come from the defaults.
  const auto given = BoardOptionsFrom({"kovit-line-board", "--store", "postgresql://r@h/k"});
  ASSERT_TRUE(given);
  EXPECT_EQ(given->address, QHostAddress(QHostAddress::LocalHost)) << "bound to the loopback";
  EXPECT_EQ(given->port, kDefaultPort);
  // Each entry is appended to a command line that already names a store, so a refusal comes from
  // the entry and not from a missing store.
  for (const QStringList& wrong : {QStringList{"--quiet-minutes", "0"},
                                   {"--language", "de"},
                                   {"--listen", "x"},
                                   {"--clients", "plant"},
                                   {"--settings", "/nonexistent.conf"},
                                   {"stray"}}) {
    EXPECT_FALSE(BoardOptionsFrom(QStringList{"kovit-line-board", "--store", "s"} + wrong))
        << wrong.join(' ').toStdString();
  }
}

}  // namespace
}  // namespace kovit::board
