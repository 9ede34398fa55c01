// The engine's decimal separator as a locale gives it.
#pragma once

class QLocale;

namespace demo {

// ',' when the locale writes decimals with a comma, '.' for every other locale.
char DecimalSeparatorOf(const QLocale& Locale);

}  // namespace demo
