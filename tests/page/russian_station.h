#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace kovit::testing {

// A station whose system speaks Russian, for as long as it lives: its texts and its numbers.
class RussianStation {
 public:
  RussianStation() {
    EXPECT_TRUE(russian_.load(QLocale(QLocale::Russian), "kovit", "_", ":/i18n"));
    QCoreApplication::installTranslator(&russian_);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  }
  ~RussianStation() {
    QLocale::setDefault(before_);
    QCoreApplication::removeTranslator(&russian_);
  }
  RussianStation(const RussianStation&) = delete;
  RussianStation& operator=(const RussianStation&) = delete;

 private:
  QTranslator russian_;
  QLocale before_;
};

}  // namespace kovit::testing
