// The command line of the norvex program.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace norvex::cli {

// A wrong command line; the program reports it and ends with exit status 2. Detail, when not
// empty, is printed below the message (the error report of a constant's value, for example).
class EUsageError : public std::runtime_error {
 public:
  explicit EUsageError(const std::string& Message, std::string Detail = "")
      : std::runtime_error(Message), Detail(std::move(Detail)) {}
  std::string Detail;
};

struct TDefinition {  // -D NAME=VALUE, or -x VALUE for the name x
  std::string Name;
  std::string ValueTerm;
};

// A parsed term holds up to about 280 bytes per byte of its text (a run of signs such as ---1 is
// the dearest shape), so a line of 3 MiB keeps one term under 1 GB.
inline constexpr std::size_t kDefaultMaxLineLength = std::size_t{3} << 20;

struct TOptions {
  std::vector<TDefinition> Definitions;               // in command-line order
  char DecimalSeparator = 0;                          // 0: none asked for
  std::size_t MaxLineLength = kDefaultMaxLineLength;  // bytes of a line read from the input
  bool History = true;                                // kept between runs, on a terminal
  bool List = false;
  bool Help = false;
  bool Version = false;
  std::vector<std::string> Terms;
};

// Options may stand before, between and after the terms. An argument that starts with "-" and a
// letter but is no option is a usage error; one that starts with "-" and anything else, such as
// -5+3, is a term; after "--" every argument is a term.
TOptions ParseOptions(int Argc, const char* const* Argv);

void PrintUsage(std::ostream& Out);

}  // namespace norvex::cli
