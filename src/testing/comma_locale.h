#pragma once
// The C library's locale switched to a decimal-comma locale for a scope, as Qt's application
// object sets it from LANG, LC_ALL or LC_NUMERIC on a German or French PC: printf, strtod and
// their kin then write and read ','. Number code must give the same texts there as in "C".
#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <string>

namespace marelog::testing {

// The locales the number tests run under (scripts/install-deps --test generates them).
inline constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8"};

// Every category of the C library's locale set to Name while the object lives; the previous
// locale comes back at its end. A system without the locale fails the test that asks for it.
class TCommaLocale {
 public:
  explicit TCommaLocale(const char* Name) {
    const char* current = std::setlocale(LC_ALL, nullptr);
    previous_ = current ? current : "C";
    ok_ = std::setlocale(LC_ALL, Name) != nullptr;
    if (!ok_) {
      ADD_FAILURE() << "the locale " << Name
                    << " is not installed (scripts/install-deps --test generates it)";
    }
  }
  ~TCommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  TCommaLocale(const TCommaLocale&) = delete;
  TCommaLocale& operator=(const TCommaLocale&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

// The "C" locale for this thread's printf and strtod while the object lives: for a test's own
// texts and expected values made with printf forms, whatever locale the process runs under. Keep
// the code under test outside its scope.
class TCNumbersInThisThread {
 public:
  TCNumbersInThisThread()
      : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))), previous_(uselocale(c_)) {}
  ~TCNumbersInThisThread() {
    uselocale(previous_);
    freelocale(c_);
  }
  TCNumbersInThisThread(const TCNumbersInThisThread&) = delete;
  TCNumbersInThisThread& operator=(const TCNumbersInThisThread&) = delete;

 private:
  locale_t c_;
  locale_t previous_;
};

}  // namespace marelog::testing
