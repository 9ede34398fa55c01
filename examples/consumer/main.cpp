// The smallest program that embeds Norvex: parse a term, evaluate it, print it; the tree is freed
// on every path by the TNorvexTree that owns it.
#include <norvex/norvex.h>

#include <iostream>
#include <string>

int main(int Argc, char** Argv) {
  const std::string Term = Argc > 1 ? Argv[1] : "2*sin(pi/4)+3";
  norvex::TNorvex Engine;
  try {
    const norvex::TNorvexTree Tree = Engine.ParseOwned(Term);
    const norvex::extended Value = Engine.Evaluate(Tree.get());
    std::cout << Engine.TermToText(Tree.get()) << " = " << norvex::FormatNumber(Value) << '\n';
    return 0;
  } catch (const norvex::ENorvexException& Error) {
    std::cerr << "(ERROR) " << Error.ErrorMsg << " at position " << Error.ErrorPos << '\n';
    return 1;
  }
}
