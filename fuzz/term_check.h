// The invariants every term must keep, whatever its bytes: shared by the libFuzzer target and the
// corpus replay test.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvex.h"

namespace norvex::fuzz {

// What the checked engine knows besides the standard and extended vocabularies, the angle
// conversions, the constant x and the odd constants of support/odd_values.h.
enum class TVocabulary {
  Usual,
  // Also names hundreds to thousands of bytes long and odd (see support/long_names.h), and the
  // operators "again", whose callback parses, evaluates, renders and frees a deep term of its own
  // on the same engine, nested, "escape", whose callback lets an inner failure escape, and "setx"
  // and "unsettle" of support/application_callbacks.h.
  LongNamesAndReentry,
};

class TTermCheck {
 public:
  // What the re-entering callbacks reach through their context: the engine, and how deep they
  // are nested in it now.
  struct TReentry {
    TNorvex* Engine;
    int Nesting = 0;
  };

  // One engine for every term, as in an application.
  explicit TTermCheck(TVocabulary Vocabulary = TVocabulary::Usual);
  TTermCheck(const TTermCheck&) = delete;
  TTermCheck& operator=(const TTermCheck&) = delete;

  // Parses Term (a short one also with the step-by-step reference parser, which must agree),
  // evaluates it at a few values of x through Evaluate, TryEvaluate and TryEvaluateMany, node by
  // node, as an interpreted program and as machine code, which must agree; renders and frees it,
  // then makes sure the engine still computes 1+2. Empty when every invariant held, otherwise
  // what broke first.
  std::string FirstViolation(std::string_view Term);

 private:
  struct TParsed;
  struct TOutcome;
  std::optional<TParsed> ParseByReference(const std::string& Term);
  TParsed ParseChecked(const std::string& Term);
  void CheckParsed(const std::string& Term, TNorvexNode* Tree);
  void CheckEvaluations(const std::string& Term, TNorvexNode* Tree);
  void CheckManyPoints(TNorvexNode* Tree, const std::vector<TOutcome>& Points,
                       const std::string& Evaluated, bool InPlace);
  bool MayYieldNaN(const TNorvexNode* Tree, extended X) const;
  TOutcome EvaluateOnce(const std::string& Term, TNorvexNode* Tree, extended X, bool Throwing,
                        bool FlagsLeftSet);
  void CheckRendering(TNorvexNode* Tree);
  void CheckStillWorks();

  TNorvex FEngine;
  TReentry FReentry{&FEngine};
};

}  // namespace norvex::fuzz
