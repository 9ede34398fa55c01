// The demo's one window: a page that evaluates terms into a log and a page that plots a function
// of x, each with an engine of its own.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "backdrop.h"
#include "norvex.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace demo {
class TCanvas;
class TPaintBox;
struct TPlotGeometry;
}  // namespace demo

class Tfmain : public QWidget {
  Q_OBJECT

 public:
  explicit Tfmain(QWidget* Parent = nullptr);
  ~Tfmain() override;

  QTabWidget* PageControl = nullptr;
  QWidget* TabSheet1 = nullptr;  // "Function"
  QWidget* TabSheet2 = nullptr;  // "Calculating"
  demo::TPaintBox* pbfunction = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* efunction = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* eterm = nullptr;
  QPushButton* Button1 = nullptr;
  QPlainTextEdit* mres = nullptr;
  QPushButton* Button2 = nullptr;

  void Button1Click();
  void pbfunctionPaint(QPainter& Painter);
  void FormCreate();
  void FormDestroy();
  void Button2Click();
  void pbfunctionMouseDown(Qt::MouseButton Button);

  std::int32_t Range() const { return FRange; }

 protected:
  void changeEvent(QEvent* Event) override;

 private:
  void BuildCalculatingPage();
  void BuildFunctionPage();
  // The plot at the box's present size and range, in logical pixels whatever the screen's device
  // pixel ratio.
  demo::TPlotGeometry CurrentGeometry() const;
  void DrawAxes(demo::TCanvas& Canvas, const demo::TPlotGeometry& Geometry);
  void DrawGraph(demo::TCanvas& Canvas, const demo::TPlotGeometry& Geometry);

  std::int32_t FRange = 0;    // units from the centre of the plot to each edge, at least 1
  demo::TBackdrop FBackdrop;  // what the plot is drawn on
};

extern Tfmain* fmain;
extern std::unique_ptr<norvex::TNorvex> CalcParser;  // the evaluation page's engine
extern std::unique_ptr<norvex::TNorvex> PlotParser;  // the plot page's engine, the one with x
extern norvex::TNorvexNode* PlotTree;  // the function plotted, released through PlotParser
