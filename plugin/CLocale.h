#pragma once
// Switches the calling thread to the "C" locale for number formatting and parsing, and back on exit.
// Saved states and value texts must not depend on the host's LC_NUMERIC (a comma as decimal point
// would break every saved project).
#include <clocale>
#include <locale.h>

namespace r318 {

class CLocale {
 public:
  CLocale() : previous_(cLocale() ? uselocale(cLocale()) : nullptr) {}
  ~CLocale() {
    if (previous_) uselocale(previous_);
  }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;

 private:
  static locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
  }
  locale_t previous_;
};

}  // namespace r318
