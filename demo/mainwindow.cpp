#include "mainwindow.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextCursor>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "anchor_layout.h"
#include "axis_labels.h"
#include "canvas.h"
#include "decimal_separator.h"
#include "edit_history.h"
#include "page_shortcuts.h"
#include "paintbox.h"
#include "plot_geometry.h"
#include "point_status.h"
#include "selection.h"
#include "wheel_zoom.h"

using norvex::ENorvexException;
using norvex::extended;
using norvex::TNorvex;
using norvex::TNorvexConstant;
using norvex::TNorvexNode;

Tfmain* fmain = nullptr;
std::unique_ptr<TNorvex> CalcParser;
std::unique_ptr<TNorvex> PlotParser;

namespace {

// The plot computes its samples a stretch at a time, which bounds the memory of a wide range; a
// stretch is long enough for its samples to be spread over every core (SetThreads).
constexpr std::int64_t kPlotStretch = 65536;

// The samples of one stretch: x, y, 0 where y could be computed, and their pixels.
struct TPlotSamples {
  explicit TPlotSamples(std::size_t Count) : X(Count), Y(Count), Codes(Count), Pixels(Count) {}
  std::vector<extended> X, Y;
  std::vector<std::uint8_t> Codes;
  std::vector<std::optional<demo::TPixel>> Pixels;
};

// All at once; should that raise, one by one, so that a sample that raises only fails itself.
void EvaluateSamples(TNorvex& Engine, TNorvexNode* Tree, TPlotSamples& Samples, std::size_t Count) {
  TNorvexConstant& X = Engine.ConstantRecord("x");
  try {
    Engine.TryEvaluateMany(Tree, X, Samples.X.data(), Samples.Y.data(), Samples.Codes.data(),
                           Count);
    return;
  } catch (...) {
  }
  for (std::size_t I = 0; I < Count; ++I) {
    try {
      X.Value = Samples.X[I];
      Samples.Codes[I] = Engine.TryEvaluate(Tree, Samples.Y[I]) ? 0 : Engine.ErrorCode();
    } catch (...) {
      Samples.Codes[I] = norvex::kErrorRuntimeFault;
    }
  }
}

}  // namespace
TNorvexNode* PlotTree = nullptr;

namespace {

const QString kCaption = QStringLiteral("TNorvex Demo Application");
constexpr QSize kClientSize(492, 450);
constexpr QRect kPageControlRect(8, 8, 475, 433);
constexpr QSize kPageSize(467, 405);
constexpr QSize kPanelSize(467, 33);
constexpr QRect kFunctionEditRect(32, 6, 345, 21);
constexpr QPoint kFunctionLabelCorner(8, 12);
constexpr int kLabelGap = 2;  // between the end of a label and the edit box beside it

// The pages are laid out for a client area 8 pixels narrower and 28 lower than the page control,
// as the classic tab control gives them. They get exactly that, whatever frame the style draws,
// so that every control sits where it was designed.
class TPageControlStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  QRect subElementRect(SubElement Element, const QStyleOption* Option,
                       const QWidget* Widget) const override {
    const QRect Rect = QProxyStyle::subElementRect(Element, Option, Widget);
    if (Element != SE_TabWidgetTabContents) return Rect;
    const QSize Loss = kPageControlRect.size() - kPageSize;
    return QRect(Option->rect.left() + Loss.width() / 2, Rect.top(),
                 Option->rect.width() - Loss.width(), Option->rect.height() - Loss.height());
  }
};

std::unique_ptr<TNorvex> NewEngine() {
  auto Engine = std::make_unique<TNorvex>();
  Engine->AddExtendedFunctions();
  Engine->AddAngleConversions();
  return Engine;
}

// The plotted function at X, in the plot's engine.
demo::TFunctionValue PlotFunctionAt(extended X) {
  PlotParser->ConstantRecord("x").Value = X;
  extended Y = 0;
  if (PlotParser->TryEvaluate(PlotTree, Y)) return Y;
  return PlotParser->ErrorMsg();
}

void ApplySystemDecimalSeparator() {
  norvex::SetDecimalSeparator(demo::DecimalSeparatorOf(QLocale::system()));
}

// A label sized to its text, as the classic auto-sized label; the design fixes only its corner.
QRect AutoSized(const QLabel* Label, int Left, int Top) {
  return QRect(QPoint(Left, Top), Label->sizeHint());
}

// The newest entry goes first, followed by an empty line, in front of the older ones; the log
// scrolls back to its top, so that the entry is seen even when the user had scrolled down.
void InsertFirstLine(QPlainTextEdit* Memo, const QString& Line) {
  QTextCursor Cursor(Memo->document());
  Cursor.movePosition(QTextCursor::Start);
  Cursor.insertText(Line + QStringLiteral("\n\n"));
  Memo->verticalScrollBar()->setValue(Memo->verticalScrollBar()->minimum());
}

QString ErrorText(const ENorvexException& Error) {
  return QStringLiteral("(ERROR) ") + QString::fromStdString(Error.ErrorMsg);
}

// Shows the user the part of the term the engine complains about.
void SelectFault(QLineEdit* Edit, const ENorvexException& Error) {
  Edit->setFocus();
  const demo::TTextSelection Selection =
      demo::CharacterSelection(Edit->text(), Error.ErrorPos, Error.ErrorLen);
  Edit->setCursorPosition(Selection.Start);
  if (Selection.Length > 0) Edit->setSelection(Selection.Start, Selection.Length);
}

}  // namespace

Tfmain::Tfmain(QWidget* Parent) : QWidget(Parent) {
  fmain = this;
  setWindowTitle(kCaption);
  setMinimumSize(kClientSize);
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, kClientSize,
                                  screen()->availableGeometry()));

  auto* Layout = new demo::TAnchorLayout(this, kClientSize);
  PageControl = new QTabWidget(this);
  auto* PageStyle = new TPageControlStyle(style()->name());
  PageStyle->setParent(PageControl);
  PageControl->setStyle(PageStyle);
  Layout->AddWidget(PageControl, kPageControlRect, demo::kAnchorsAll);
  TabSheet2 = new QWidget;
  TabSheet1 = new QWidget;
  PageControl->addTab(TabSheet2, QStringLiteral("Calculating"));
  PageControl->addTab(TabSheet1, QStringLiteral("Function"));
  BuildCalculatingPage();
  BuildFunctionPage();
  demo::AddPageShortcuts(PageControl, {eterm, efunction});

  ApplySystemDecimalSeparator();
  FormCreate();
}

Tfmain::~Tfmain() {
  FormDestroy();
  if (fmain == this) fmain = nullptr;
}

void Tfmain::BuildCalculatingPage() {
  auto* Layout = new demo::TAnchorLayout(TabSheet2, kPageSize);
  Label1 = new QLabel(QStringLiteral("Term:"), TabSheet2);
  Layout->AddWidget(Label1, AutoSized(Label1, 8, 21), demo::kAnchorsLeftTop);
  Label2 = new QLabel(QStringLiteral("Result:"), TabSheet2);
  Layout->AddWidget(Label2, AutoSized(Label2, 8, 48), demo::kAnchorsLeftTop);
  eterm = new QLineEdit(TabSheet2);
  Layout->AddWidget(eterm, QRect(48, 13, 313, 21), demo::kAnchorsLeftTopRight);
  Button1 = new QPushButton(QStringLiteral("Evaluate"), TabSheet2);
  Layout->AddWidget(Button1, QRect(374, 11, 83, 25), demo::kAnchorsTopRight);
  mres = new QPlainTextEdit(TabSheet2);
  mres->setReadOnly(true);
  mres->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  mres->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mres->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mres->setTabChangesFocus(true);
  Layout->AddWidget(mres, QRect(8, 64, 449, 321), demo::kAnchorsAll);

  // Enter in the edit box presses the page's default button.
  connect(eterm, &QLineEdit::returnPressed, this, &Tfmain::Button1Click);
  connect(Button1, &QPushButton::clicked, this, &Tfmain::Button1Click);
  new demo::TEditHistory(eterm, Button1);  // owned by the edit box; records after the press
}

void Tfmain::BuildFunctionPage() {
  auto* Layout = new demo::TAnchorLayout(TabSheet1, kPageSize);
  Panel1 = new QFrame(TabSheet1);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Layout->AddWidget(Panel1, QRect(QPoint(0, 0), kPanelSize), demo::kAnchorsLeftTopRight);
  auto* PanelLayout = new demo::TAnchorLayout(Panel1, kPanelSize);
  // In the page's font, as the captions of the other page; the edit box makes room for it.
  Label3 = new QLabel(QStringLiteral("f(x)="), Panel1);
  const QRect LabelRect = AutoSized(Label3, kFunctionLabelCorner.x(), kFunctionLabelCorner.y());
  PanelLayout->AddWidget(Label3, LabelRect, demo::kAnchorsLeftTop);
  efunction = new QLineEdit(Panel1);
  PanelLayout->AddWidget(efunction, demo::BesideCaption(kFunctionEditRect, LabelRect, kLabelGap),
                         demo::kAnchorsLeftTopRight);
  Button2 = new QPushButton(QStringLiteral("Paint"), Panel1);
  PanelLayout->AddWidget(Button2, QRect(384, 4, 75, 25), demo::kAnchorsTopRight);
  pbfunction = new demo::TPaintBox(TabSheet1);
  Layout->AddWidget(pbfunction, QRect(0, 33, 467, 372), demo::kAnchorsAll);

  pbfunction->OnPaint = [this](QPainter& Painter) { pbfunctionPaint(Painter); };
  pbfunction->OnMouseDown = [this](Qt::MouseButton Button) { pbfunctionMouseDown(Button); };
  connect(efunction, &QLineEdit::returnPressed, this, &Tfmain::Button2Click);
  connect(Button2, &QPushButton::clicked, this, &Tfmain::Button2Click);
  new demo::TEditHistory(efunction, Button2);

  // A wheel step is a press: away from the user a left one, toward the user a right one.
  pbfunction->OnWheel = [this](int Steps) {
    const demo::TWheelPresses Presses = demo::WheelPresses(Steps);
    for (int Press = 0; Press < Presses.Count; ++Press) pbfunctionMouseDown(Presses.Button);
  };
  pbfunction->OnPointStatus = [this](const QPoint& Pixel) {
    return demo::PointStatus(CurrentGeometry(), Pixel,
                             PlotTree ? demo::TFunctionAt(PlotFunctionAt) : demo::TFunctionAt());
  };
}

void Tfmain::FormCreate() {
  PageControl->setCurrentIndex(0);
  FRange = 10;
  CalcParser = NewEngine();
  PlotParser = NewEngine();
  PlotParser->AddConstant("x", 0);
  PlotParser->SetThreads(0);  // every core, for the samples of a wide range
}

void Tfmain::FormDestroy() {
  CalcParser->FreeLastTree();
  CalcParser.reset();
  PlotParser->FreeTree(PlotTree);
  PlotTree = nullptr;
  PlotParser->FreeLastTree();
  PlotParser.reset();
}

void Tfmain::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::LocaleChange) ApplySystemDecimalSeparator();
  QWidget::changeEvent(Event);
}

void Tfmain::Button1Click() {
  const std::string Term = eterm->text().toStdString();
  TNorvexNode* Tree = nullptr;
  extended Value = 0;
  try {
    Tree = CalcParser->Parse(Term);
    Value = CalcParser->Evaluate(Tree);
  } catch (const ENorvexException& Error) {
    InsertFirstLine(mres, ErrorText(Error));
    SelectFault(eterm, Error);
  }
  if (CalcParser->ErrorCode() == 0)
    InsertFirstLine(mres, QString::fromStdString(CalcParser->TermToText(Tree) + " = " +
                                                 norvex::FormatNumber(Value)));
  CalcParser->FreeLastTree();
}

void Tfmain::Button2Click() {
  const std::string Function = efunction->text().toStdString();
  try {
    TNorvexNode* Tree = PlotParser->Parse(Function);
    PlotParser->FreeTree(PlotTree);
    PlotTree = Tree;
  } catch (const ENorvexException& Error) {
    QMessageBox Box(QMessageBox::NoIcon, kCaption, ErrorText(Error), QMessageBox::Ok, this);
    Box.exec();
    SelectFault(efunction, Error);
  }
  if (PlotParser->ErrorCode() != 0) {
    // The graph on screen stays until the next paint, which then draws the axes alone.
    PlotParser->FreeTree(PlotTree);
    PlotTree = nullptr;
  } else {
    pbfunction->repaint();
  }
}

void Tfmain::pbfunctionMouseDown(Qt::MouseButton Button) {
  if (Button == Qt::LeftButton) {
    if (FRange < std::numeric_limits<std::int32_t>::max()) ++FRange;  // stays a 32-bit value
  } else if (FRange > 1) {
    --FRange;
  }
  pbfunction->repaint();
}

demo::TPlotGeometry Tfmain::CurrentGeometry() const {
  return demo::PlotGeometry(pbfunction->width(), pbfunction->height(), FRange);
}

void Tfmain::pbfunctionPaint(QPainter& Painter) {
  const demo::TPlotGeometry Geometry = CurrentGeometry();
  const QColor TextColor = pbfunction->palette().color(QPalette::WindowText);
  // The white box, the axes and their labels change with the range, the size and the text colour
  // only; drawn anew, their texts cost more than the graph of many a function.
  const std::uint64_t BackdropKey =
      std::uint64_t{static_cast<std::uint32_t>(FRange)} << 32 | TextColor.rgba();
  FBackdrop.Paint(Painter, pbfunction->size(), BackdropKey, [&](QPainter& BackdropPainter) {
    demo::TCanvas Canvas(BackdropPainter, pbfunction->rect(), TextColor);
    Canvas.SetBrushColor(Qt::white);
    Canvas.FillRect(QRect(0, 0, Geometry.W, Geometry.H));
    Canvas.SetPenColor(Qt::black);
    DrawAxes(Canvas, Geometry);
  });
  if (!PlotTree) return;
  demo::TCanvas Canvas(Painter, pbfunction->rect(), TextColor);
  Canvas.SetPenColor(Qt::blue);
  DrawGraph(Canvas, Geometry);
}

void Tfmain::DrawAxes(demo::TCanvas& Canvas, const demo::TPlotGeometry& Geometry) {
  const std::int32_t Margin = demo::kPlotMargin;
  Canvas.MoveTo(Margin, Geometry.cy);
  Canvas.LineTo(Geometry.W - Margin, Geometry.cy);
  Canvas.MoveTo(Geometry.cx, Margin);
  Canvas.LineTo(Geometry.cx, Geometry.H - Margin);

  const demo::TAxisMarks Axes[] = {demo::XAxisMarks(Geometry, FRange, Canvas.Metrics()),
                                   demo::YAxisMarks(Geometry, FRange, Canvas.Metrics())};
  // Texts first: the white box behind a text then covers no tick.
  for (const demo::TAxisMarks& Axis : Axes)
    for (const demo::TAxisText& Text : Axis.Texts)
      Canvas.TextOut(Text.TopLeft.x(), Text.TopLeft.y(), Text.Text);
  for (const demo::TAxisMarks& Axis : Axes)
    for (const demo::TTick& Tick : Axis.Ticks) {
      Canvas.MoveTo(Tick.From.x(), Tick.From.y());
      Canvas.LineTo(Tick.To.x(), Tick.To.y());
    }
}

void Tfmain::DrawGraph(demo::TCanvas& Canvas, const demo::TPlotGeometry& Geometry) {
  // A sample that can't be computed or placed cuts the line: the next good one starts anew.
  bool LineMode = false;
  const std::int64_t Last = demo::LastSampleIndex(FRange);
  TPlotSamples Samples(static_cast<std::size_t>(std::min(kPlotStretch, 2 * Last + 1)));
  const demo::TPlotGeometry Box = Geometry;  // a copy, which the pixels written can't change
  for (std::int64_t First = -Last; First <= Last; First += kPlotStretch) {
    const auto Count = static_cast<std::size_t>(std::min(kPlotStretch, Last - First + 1));
    for (std::size_t I = 0; I < Count; ++I) Samples.X[I] = demo::SampleX(First + I);
    EvaluateSamples(*PlotParser, PlotTree, Samples, Count);
    // The pixels first, in a loop of their own: nothing in it waits for the previous sample.
    for (std::size_t I = 0; I < Count; ++I)
      Samples.Pixels[I] =
          Samples.Codes[I] == 0 ? demo::SamplePixel(Box, Samples.X[I], Samples.Y[I]) : std::nullopt;
    for (std::size_t I = 0; I < Count; ++I) {
      const std::optional<demo::TPixel>& Pixel = Samples.Pixels[I];
      if (!Pixel) {
        LineMode = false;
      } else if (LineMode) {
        Canvas.LineTo(Pixel->X, Pixel->Y);
      } else {
        Canvas.MoveTo(Pixel->X, Pixel->Y);
        LineMode = true;
      }
    }
  }
}
