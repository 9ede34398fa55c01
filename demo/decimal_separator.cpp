/*
 * Reduces a locale's decimal point to one of two characters.
 */
#include "decimal_separator.h"

#include <QLocale>

namespace demo {

char DecimalSeparatorOf(const QLocale& Locale) {
  return Locale.decimalPoint() == QStringLiteral(",") ? ',' : '.';
}

}  // namespace demo
