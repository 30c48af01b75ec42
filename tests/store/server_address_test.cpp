// The line's store address: libpq's few parameters a line needs passed on, anything else
// refused, and a password refused wherever it stands without being repeated.
#include <gtest/gtest.h>

#include "store/server_address.h"

namespace kovit::store {
namespace {

TEST(ServerAddress, TakesTheLinesParametersInLibpqsForm) {
  // Percent escapes are decoded before quoting: `line-1%27s` becomes `line-1's`, whose quote then
  // gets a backslash inside the quoted value. The options keep the address's order and are joined
  // by semicolons.
  const auto address = ParseServerAddress(
      "postgresql://station@db-host:5433/kovit?sslmode=verify-full&sslrootcert=/etc/line%20ca/"
      "ca.crt&connect_timeout=5&application_name=line-1%27s");
  ASSERT_TRUE(address) << address.error().text.toStdString();
  EXPECT_EQ(address->host, "db-host");
  EXPECT_EQ(address->port, 5433);
  EXPECT_EQ(address->database, "kovit");
  EXPECT_EQ(address->user, "station");
  // Quoted, so that a space or a quote in a value stays in it.
  EXPECT_EQ(address->connect_options,
            "sslmode='verify-full';sslrootcert='/etc/line ca/ca.crt';connect_timeout='5';"
            "application_name='line-1\\'s'");
}

// A Windows station's certificate authority stands at a Windows path.
TEST(ServerAddress, TakesAWindowsPathAsItIs) {
  // The path comes unescaped, with a bare space and single backslashes once the compiler has read
  // the literal. Each backslash must come out doubled, because libpq treats it as an escape inside
  // a quoted value. No port is given here.
  const auto address = ParseServerAddress(
      "postgresql://station@db-host/kovit?sslmode=verify-full&sslrootcert=C:\\Kovit\\line ca.crt");
  ASSERT_TRUE(address) << address.error().text.toStdString();
  EXPECT_EQ(address->database, "kovit");
  EXPECT_EQ(address->connect_options,
            "sslmode='verify-full';sslrootcert='C:\\\\Kovit\\\\line ca.crt'");
}

// `says` is a fragment the error text must contain, so the rest of the wording may change freely.
TEST(ServerAddress, RefusesPasswordsAndUnknownParametersWithoutRepeatingThem) {
  struct Case {
    const char* address;
    const char* says;
  };
  // Refusals may name the parameter but not its value. `PASSWORD` checks that case does not
  // matter, and the semicolon case matters because that character separates the options handed on.
  for (const Case& c : {
           Case{"postgresql://line:s3cret-pw@db/kovit", "holds a password (user:password@)"},
           Case{"postgres://line:s3cret-pw@db:5432/kovit?sslmode=require",
                "holds a password (user:password@)"},
           Case{"postgresql://line@db/kovit?password=s3cret-pw", "holds a password parameter"},
           Case{"postgresql://line@db/kovit?sslmode=require&PASSWORD=s3cret-pw",
                "holds a password parameter"},
           Case{"postgresql://line@db/kovit?passfile=/home/s3cret-pw", "holds a passfile"},
           Case{"postgresql://line@db/kovit?options=s3cret-pw",
                "parameter 'options', which it does not take; it takes sslmode"},
           Case{"postgresql://line@db/kovit?host=s3cret-pw", "parameter 'host'"},
           Case{"postgresql://line@db/kovit?sslkey=a;s3cret-pw", "holding ';'"},
           Case{"postgresql://line@db/kovit?sslmode=", "an empty value"},
           Case{"postgresql://line@db/?sslmode=require", "not a postgresql://"},
       }) {
    const auto address = ParseServerAddress(c.address);
    // An assertion, because error() is read next and needs a failed result; an accepted address
    // ends the whole test here.
    ASSERT_FALSE(address) << c.address;
    const std::string text = address.error().text.toStdString();
    EXPECT_NE(text.find(c.says), std::string::npos) << c.address << ": " << text;
    // Looks for the marker's beginning rather than all of `s3cret-pw`, so a value cut short in the
    // message is caught too.
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << c.address << ": " << text;
  }
}

}  // namespace
}  // namespace kovit::store
