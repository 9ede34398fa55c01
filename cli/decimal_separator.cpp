#include "decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace norvex::cli {

char LocaleDecimalSeparator() {
  // A locale of its own, so that the program's LC_NUMERIC stays "C" for everything else.
  const locale_t Numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (Numeric == static_cast<locale_t>(0)) return '.';
  const bool Comma = std::strcmp(nl_langinfo_l(RADIXCHAR, Numeric), ",") == 0;
  freelocale(Numeric);
  return Comma ? ',' : '.';
}

}  // namespace norvex::cli
