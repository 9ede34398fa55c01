// The decimal separator that the user's locale writes numbers with.
#pragma once

namespace norvex::cli {

// "," where the decimal point of LC_NUMERIC (as LC_ALL, LC_NUMERIC and LANG set it) is a comma,
// as the demo decides; "." for every other locale and where the locale is not installed.
char LocaleDecimalSeparator();

}  // namespace norvex::cli
