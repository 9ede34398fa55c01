// The expressions measured against the peers: the same function written for Norvex, for
// muparser and by hand in long double.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace norvex::bench {

struct TExpression {
  std::string Label;
  std::string Norvex;
  std::string Muparser;
  bool FoldedByMuparser = false;  // muparser rewrites it into fewer operations
};

inline std::string Repeated(const std::string& Piece, const std::string& Separator, int Count) {
  std::string Text = Piece;
  for (int I = 1; I < Count; ++I) Text += Separator + Piece;
  return Text;
}

inline const std::vector<TExpression>& Expressions() {
  static const std::vector<TExpression> kExpressions = {
      {"x", "x", "x"},
      {"x+1", "x+1", "x+1"},
      {"2*x+3", "2*x+3", "2*x+3"},
      {"sin(x)*x+1", "sin(x)*x+1", "sin(x)*x+1"},
      {"sqrt(x*x+1)", "sqrt(x*x+1)", "sqrt(x*x+1)"},
      {"(x+1)*(x-1)/(x*x+2)", "(x+1)*(x-1)/(x*x+2)", "(x+1)*(x-1)/(x*x+2)"},
      {"sin(x)^2+cos(x)^2", "sin(x)^2+cos(x)^2", "sin(x)^2+cos(x)^2"},
      {"exp(-x*x/2)/sqrt(2*pi)", "exp(-x*x/2)/sqrt(2*pi)", "exp(-x*x/2)/sqrt(2*_pi)"},
      {"abs(x)+floor(x)+ceil(x)", "abs(x)+floor(x)+ceil(x)", "abs(x)+floor(x)+ceil(x)"},
      {"x+x+...+x (100 terms)", Repeated("x", "+", 100), Repeated("x", "+", 100), true},
      {"sinh(x)", "sinh(x)", "sinh(x)"},
      {"arctan(x)", "arctan(x)", "atan(x)"},
      {"x max 0.5", "x max 0.5", "max(x,0.5)"},
      {"x hypot 1", "x hypot 1", "hypot(x,1)"},
      {"ln(x*x+1)", "ln(x*x+1)", "ln(x*x+1)"},
      {"(x*x+1)^0.37", "(x*x+1)^0.37", "(x*x+1)^0.37"},
      {"tan(x)", "tan(x)", "tan(x)"},
  };
  return kExpressions;
}

// The same rows by hand, in the same order, known at compile time so that they inline.
inline constexpr long double (*kByHand[])(long double) = {
    [](long double X) { return X; },
    [](long double X) { return X + 1; },
    [](long double X) { return 2 * X + 3; },
    [](long double X) { return std::sin(X) * X + 1; },
    [](long double X) { return std::sqrt(X * X + 1); },
    [](long double X) { return (X + 1) * (X - 1) / (X * X + 2); },
    [](long double X) {
      const long double S = std::sin(X), C = std::cos(X);
      return S * S + C * C;
    },
    [](long double X) {
      return std::exp(-X * X / 2) / std::sqrt(2 * 3.14159265358979323846264338327950288L);
    },
    [](long double X) { return std::fabs(X) + std::floor(X) + std::ceil(X); },
    [](long double X) {
      long double Sum = X;
      for (int I = 1; I < 100; ++I) Sum += X;
      return Sum;
    },
    [](long double X) { return std::sinh(X); },
    [](long double X) { return std::atan(X); },
    [](long double X) { return X >= 0.5L ? X : 0.5L; },
    [](long double X) { return std::hypot(X, 1.0L); },
    [](long double X) { return std::log(X * X + 1); },
    [](long double X) { return std::pow(X * X + 1, 0.37L); },
    [](long double X) { return std::tan(X); },
};

// The 4001 points of x a plot at the start range samples: -20 to 20 in steps of 0.01.
inline std::vector<long double> SamplePoints() {
  std::vector<long double> Points;
  for (int I = -2000; I <= 2000; ++I) Points.push_back(I / 100.0L);
  return Points;
}

}  // namespace norvex::bench
