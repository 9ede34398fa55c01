// One paint of the plot into an offscreen image, and beside it the evaluations of its samples
// alone, so that the summary shows what drawing adds to them. Built with the demo only.
#include "registration.h"

#ifdef NORVEX_BENCH_PAINT

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "mainwindow.h"
#include "paintbox.h"
#include "plot_geometry.h"

namespace norvex::bench {

namespace {

// Made at the first paint row, so that the other rows run without Qt, and headless unless a
// platform is chosen. Never destroyed: Qt's own statics would go before a static application.
void EnsureApplication() {
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int Argc = 1;
  static char Name[] = "norvex_bench";
  static char* Argv[] = {Name, nullptr};
  new QApplication(Argc, Argv);
}

// The demo window at its start size, plotting Function at Range.
class TPlot {
 public:
  TPlot(const char* Function, std::int32_t Range) {
    // Before the window is shown, the presses and the parse repaint nothing.
    while (Window.Range() < Range) Window.pbfunctionMouseDown(Qt::LeftButton);
    Window.efunction->setText(QString::fromLatin1(Function));
    Window.Button2Click();
    Window.PageControl->setCurrentWidget(Window.TabSheet1);
    Window.show();  // lays the page out
    QCoreApplication::processEvents();
  }

  // Why the plot can't be measured, or null when it can.
  const char* Fault() const {
    if (!PlotTree) return "the function does not parse";
    if (Window.pbfunction->size() != QSize(467, 372)) return "the plot is not at its start size";
    return nullptr;
  }

  Tfmain Window;
};

void PaintPlot(benchmark::State& State, const char* Function, std::int32_t Range) {
  EnsureApplication();
  TPlot Plot(Function, Range);
  if (const char* Fault = Plot.Fault()) return State.SkipWithError(Fault);
  QImage Image(Plot.Window.pbfunction->size(), QImage::Format_RGB32);
  for (auto _ : State) {
    Plot.Window.pbfunction->render(&Image);
    benchmark::ClobberMemory();
  }
}

// The 400 * Range + 1 samples of one paint, computed on the plot's engine as it computes them: a
// stretch at a time with TryEvaluateMany.
void EvaluateSamples(benchmark::State& State, const char* Function, std::int32_t Range) {
  EnsureApplication();
  TPlot Plot(Function, Range);
  if (const char* Fault = Plot.Fault()) return State.SkipWithError(Fault);
  constexpr std::int64_t kStretch = 65536;
  const std::int64_t Last = demo::LastSampleIndex(Range);
  TNorvexConstant& X = PlotParser->ConstantRecord("x");
  std::vector<extended> Xs(kStretch), Ys(kStretch);
  std::vector<std::uint8_t> Codes(kStretch);
  for (auto _ : State) {
    for (std::int64_t First = -Last; First <= Last; First += kStretch) {
      const auto Count = static_cast<std::size_t>(std::min(kStretch, Last - First + 1));
      for (std::size_t I = 0; I < Count; ++I) Xs[I] = demo::SampleX(First + I);
      benchmark::DoNotOptimize(
          PlotParser->TryEvaluateMany(PlotTree, X, Xs.data(), Ys.data(), Codes.data(), Count));
      benchmark::ClobberMemory();
    }
  }
}

}  // namespace

void RegisterPainting() {
  // sqrt(x) fails on the left half of every plot, which costs a failed evaluation per sample.
  for (const char* Function : {"sin(x)*x", "sqrt(x)"}) {
    for (const std::int32_t Range : {10, 100, 1000}) {
      const std::string Row = std::string(Function) + " FRange " + std::to_string(Range);
      RegisterRow("paint", Row, "norvex", 1, PaintPlot, Function, Range);
      RegisterRow("paint", Row, "evaluations", 1, EvaluateSamples, Function, Range);
    }
  }
}

}  // namespace norvex::bench

#else

namespace norvex::bench {

void RegisterPainting() {}  // the demo isn't built, so there is no plot to paint

}  // namespace norvex::bench

#endif
