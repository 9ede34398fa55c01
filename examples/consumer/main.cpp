// The smallest program that embeds Norvex: parse a term, evaluate it, print it, free the tree.
#include <norvex/norvex.h>

#include <iostream>
#include <string>

int main(int Argc, char** Argv) {
  const std::string Term = Argc > 1 ? Argv[1] : "2*sin(pi/4)+3";
  norvex::TNorvex Engine;
  try {
    norvex::TNorvexNode* Tree = Engine.Parse(Term);
    const norvex::extended Value = Engine.Evaluate(Tree);
    std::cout << Engine.TermToText(Tree) << " = " << norvex::FormatNumber(Value) << '\n';
    Engine.FreeTree(Tree);
    return 0;
  } catch (const norvex::ENorvexException& Error) {
    Engine.FreeLastTree();  // the tree of a failed evaluation; a failed parse leaves none
    std::cerr << "(ERROR) " << Error.ErrorMsg << " at position " << Error.ErrorPos << '\n';
    return 1;
  }
}
