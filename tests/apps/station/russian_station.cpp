// The station's tests read its window as a Russian operator does: the Russian translation
// installed, as on a station whose system speaks Russian.
#include <gtest/gtest.h>
#include <QLocale>

#include "translations/translations.h"

namespace {

class RussianStation : public ::testing::Environment {
 public:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    kovit::translations::Install(QLocale(QLocale::Russian, QLocale::Russia));
  }
};

[[maybe_unused]] ::testing::Environment* const russian =
    ::testing::AddGlobalTestEnvironment(new RussianStation);

}  // namespace
