#include "ui/forms/analysis_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>
#include <thread>

#include "presentation/edit_rules.h"
#include "ui/forms/ui_prompt.h"

namespace {
constexpr const char* kIdleNotice = "Press Start Calculation to analyse the data files";
}  // namespace

const TInputRowSpec kDataFilesRowSpec = {
    "Data Files", "LabelDataFiles", "EditDataFiles", "",
    "Directory and name of data file (right click for recent files). For multiple file selection "
    "click the Browse button."};

TAnalysisWindow::TAnalysisWindow(QWidget* parent) : TWindowBase(parent) {
  NumberOfProcessors = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

TAnalysisWindow::~TAnalysisWindow() = default;

// ---------------------------------------------------------------------------------------------
// Input box

void TAnalysisWindow::BuildInputBox() {
  GroupBoxInput = new QGroupBox("Input", this);
  GroupBoxInput->setObjectName("GroupBoxInput");
  ScrollBox1 = new QScrollArea(GroupBoxInput);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollPanel = new QWidget;
  ScrollPanel->setObjectName("ScrollPanel");
  ScrollBox1->setWidget(ScrollPanel);
  ScrollBox1->setWidgetResizable(true);
  // The box is as wide as its rows need (see OpeningSize); it scrolls up and down only.
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  auto* box = new QVBoxLayout(GroupBoxInput);
  box->setContentsMargins(ScaleDimension(4), ScaleDimension(4), ScaleDimension(4),
                          ScaleDimension(4));
  box->addWidget(ScrollBox1);
  InputRows = new QFormLayout(ScrollPanel);
  InputRows->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  InputRows->setRowWrapPolicy(QFormLayout::DontWrapRows);
  InputRows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ScrollPanel->installEventFilter(this);
}

QPushButton* TAnalysisWindow::MakePanelButton(const char* Name, const char* Caption,
                                              const char* Hint) {
  auto* b = new QPushButton(Caption, ScrollPanel);
  b->setObjectName(Name);
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::StrongFocus);
  if (Hint && *Hint) b->setToolTip(Hint);
  return b;
}

TInputRow TAnalysisWindow::AddInputRow(const TInputRowSpec& Spec, int Index) {
  TInputRow r;
  r.Field = new QWidget(ScrollPanel);
  r.Buttons = new QHBoxLayout(r.Field);
  r.Buttons->setContentsMargins(0, 0, 0, 0);
  r.Edit = new QLineEdit(QString::fromUtf8(Spec.Text), r.Field);
  r.Edit->setObjectName(Spec.EditName);
  if (Spec.Hint && *Spec.Hint) r.Edit->setToolTip(Spec.Hint);
  // The data file edit shows "n files selected" in full; the others need room for a number.
  const bool dataFiles = std::string_view(Spec.EditName) == kDataFilesRowSpec.EditName;
  r.Edit->setMinimumWidth(dataFiles
                              ? r.Edit->fontMetrics().horizontalAdvance("9999 files selected") +
                                    ScaleDimension(12)
                              : ScaleDimension(64));
  r.Buttons->addWidget(r.Edit, 1);
  connect(r.Edit, &QLineEdit::textEdited, this, [this] {
    if (EditChanged) EditChanged();
  });
  if (Spec.Details > 0) {
    const std::string name = "ButtonDetails" + std::to_string(Spec.Details);
    r.Details = AddRowButton(r, name.c_str(), "Details", Spec.DetailsHint);
    r.Details->hide();
    QPushButton* b = r.Details;
    connect(b, &QPushButton::clicked, this, [this, b] {
      if (DetailsClicked) DetailsClicked(b);
    });
  }
  r.Label = new QLabel(QString::fromUtf8(Spec.Caption), ScrollPanel);
  r.Label->setObjectName(Spec.LabelName);
  r.Label->setBuddy(r.Edit);
  if (Spec.HelpContext > 0) r.Edit->setProperty("HelpContext", Spec.HelpContext);
  if (Index < 0)
    InputRows->addRow(r.Label, r.Field);
  else
    InputRows->insertRow(Index, r.Label, r.Field);
  return r;
}

QPushButton* TAnalysisWindow::AddRowButton(TInputRow& Row, const char* Name, const char* Caption,
                                           const char* Hint) {
  QPushButton* b = MakePanelButton(Name, Caption, Hint);
  b->setParent(Row.Field);
  // A row button is as wide as its caption needs, not the style's wider default.
  b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + ScaleDimension(16));
  Row.Buttons->addWidget(b);
  return b;
}

void TAnalysisWindow::ShowRunErrors(const std::vector<std::string>& Errors) {
  if (Errors.empty()) return;
  std::string text = "The following errors occurred during calculation:";
  text += kTwoReturns;
  for (const std::string& line : Errors) text += line + "\r";
  UiPrompt().Tell(text, TPromptKind::Information);
}

void TAnalysisWindow::SetInputRowVisible(const TInputRow& Row, bool Visible) {
  InputRows->setRowVisible(Row.Field, Visible);
  Row.Label->setVisible(Visible);
  Row.Edit->setVisible(Visible);
}

void TAnalysisWindow::AddRunButtons(QPushButton* Extra) {
  ButtonStartCalc = MakePanelButton("ButtonStartCalc", "Start Calculation");
  ButtonStopCalc = MakePanelButton("ButtonStopCalc", "Stop Calculation");
  ButtonStopCalc->setEnabled(false);
  ButtonAdvancedOptions = MakePanelButton("ButtonAdvancedOptions", "Advanced Options",
                                          "Click to edit advanced options");
  auto* startStop = new QWidget(ScrollPanel);
  auto* hs = new QHBoxLayout(startStop);
  hs->setContentsMargins(0, ScaleDimension(8), 0, 0);
  hs->addWidget(ButtonStartCalc);
  hs->addWidget(ButtonStopCalc);
  InputRows->addRow(startStop);
  if (Extra) {
    auto* more = new QWidget(ScrollPanel);
    auto* hm = new QHBoxLayout(more);
    hm->setContentsMargins(0, 0, 0, 0);
    Extra->setParent(more);
    hm->addWidget(Extra);
    hm->addWidget(ButtonAdvancedOptions);
    ButtonAdvancedOptions->setParent(more);
    hm->insertWidget(1, ButtonAdvancedOptions);
    InputRows->addRow(more);
  } else {
    InputRows->addRow(ButtonAdvancedOptions);
  }
  connect(ButtonStartCalc, &QPushButton::clicked, this, [this] { ButtonStartCalcClick(); });
  connect(ButtonStopCalc, &QPushButton::clicked, this, [this] { ButtonStopCalcClick(); });
  connect(ButtonAdvancedOptions, &QPushButton::clicked, this,
          [this] { MainMenuAdvancedOptionsClick(); });
}

// ---------------------------------------------------------------------------------------------
// Status strip and window layout

void TAnalysisWindow::BuildWindowLayout(QWidget* Output) {
  Panel13 = new QWidget(this);
  Panel13->setObjectName("Panel13");
  Panel13->setMinimumHeight(ScaleDimension(22));
  workerStrip_ = new QHBoxLayout(Panel13);
  workerStrip_->setContentsMargins(ScaleDimension(5), ScaleDimension(2), 0, ScaleDimension(2));
  workerStrip_->setSpacing(ScaleDimension(5));
  LabelStatusBar1 = new QLabel(kIdleNotice, Panel13);
  LabelStatusBar1->setObjectName("LabelStatusBar1");
  workerStrip_->addWidget(LabelStatusBar1, 1);
  LabelStatusBar3 = new QLabel("Total Progress", this);
  LabelStatusBar3->setObjectName("LabelStatusBar3");
  ProgressBarTotal = new QProgressBar(this);
  ProgressBarTotal->setObjectName("ProgressBarTotal");
  ProgressBarTotal->setRange(0, 100);
  ProgressBarTotal->setMaximumWidth(ScaleDimension(150));
  LabelStatusBar3->hide();
  ProgressBarTotal->hide();
  auto* status = new QHBoxLayout;
  status->addWidget(Panel13, 1);
  status->addWidget(LabelStatusBar3);
  status->addWidget(ProgressBarTotal);
  // The output side gives way in a narrow window (its tables and charts shrink) down to a width
  // where its titles still fit; the input box keeps the width of its rows.
  Output->setMinimumWidth(ScaleDimension(OutputMinWidth));
  auto* top = new QHBoxLayout;
  top->addWidget(GroupBoxInput, 0);
  top->addWidget(Output, 1);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(ScaleDimension(6), ScaleDimension(6), ScaleDimension(6), ScaleDimension(6));
  v->addLayout(top, 1);
  v->addLayout(status);
}

void TAnalysisWindow::BeginWorkerProgress(int Slots) {
  for (int s = 0; s < Slots; ++s) {
    const int number = static_cast<int>(EachCalcJobLabel.size()) + 1;
    auto* label = new QLabel(QString("File %1:").arg(number), Panel13);
    auto* bar = new QProgressBar(Panel13);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setMaximumWidth(ScaleDimension(150));
    // The label's width comes from the strip, not from its text: an elided text would otherwise
    // shrink the label, and the next text would be elided further, down to "File ...".
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(ScaleDimension(150));
    label->setMaximumWidth(ScaleDimension(320));
    // Each worker gets an equal share of the strip: the label 3 parts, the bar 2.
    workerStrip_->addWidget(label, 3);
    workerStrip_->addWidget(bar, 2);
    EachCalcJobLabel.push_back(label);
    EachCalcProgressBar.push_back(bar);
  }
}

void TAnalysisWindow::DropLastWorkerProgress() {
  if (EachCalcProgressBar.empty()) return;
  delete EachCalcProgressBar.back();
  delete EachCalcJobLabel.back();
  EachCalcProgressBar.pop_back();
  EachCalcJobLabel.pop_back();
}

void TAnalysisWindow::ShowWorkerProgress(std::size_t k, const QString& Text, double Fraction,
                                         const QString& FileName) {
  if (k >= EachCalcProgressBar.size()) return;
  EachCalcProgressBar[k]->setValue(static_cast<int>(std::clamp(Fraction, 0.0, 1.0) * 100.0 + 0.5));
  // Job names carry "&&" for a menu-style label; this label shows text as it is, so the pair
  // becomes one ampersand. The full text stays reachable when the slot is narrow.
  QString job = Text;
  job.replace("&&", "&");
  QLabel* label = EachCalcJobLabel[k];
  const QFontMetrics metrics = label->fontMetrics();
  const int width = std::max(label->width(), label->minimumWidth());
  QString shown = job;
  if (!FileName.isEmpty()) {
    label->setToolTip(FileName + "\n" + job);
    // The name without its folder, at most half the label, after the file number.
    QString name = FileName;
    const qsizetype slash = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    if (slash >= 0) name = name.mid(slash + 1);
    name = metrics.elidedText(name, Qt::ElideMiddle, width / 2);
    const qsizetype colon = job.indexOf(':');
    shown = colon > 0 ? job.left(colon) + " (" + name + ")" + job.mid(colon) : name + ": " + job;
  } else {
    label->setToolTip(job);
  }
  label->setText(metrics.elidedText(shown, Qt::ElideRight, width));
}

void TAnalysisWindow::ShowTotalProgress(double Fraction) {
  LabelStatusBar1->hide();
  LabelStatusBar3->show();
  ProgressBarTotal->show();
  ProgressBarTotal->setValue(static_cast<int>(std::clamp(Fraction, 0.0, 1.0) * 100.0 + 0.5));
}

void TAnalysisWindow::EndWorkerProgress() {
  while (!EachCalcProgressBar.empty()) DropLastWorkerProgress();
  ProgressBarTotal->hide();
  LabelStatusBar3->hide();
  LabelStatusBar1->show();
}

// ---------------------------------------------------------------------------------------------
// Menus, keys, recent files

void TAnalysisWindow::BuildCalculationMenu(const std::vector<QAction*>& Extra,
                                           bool AdvancedShortcut) {
  BuildRunMenu();
  MainMenuStopCalculation = Run1->addAction("S&top Calculation");
  MainMenuStopCalculation->setEnabled(false);
  Run1->addSeparator();
  for (QAction* a : Extra) {
    a->setParent(Run1);
    Run1->addAction(a);
  }
  MainMenuAdvancedOptions = Run1->addAction("Advanced &Options...");
  if (AdvancedShortcut) MainMenuAdvancedOptions->setShortcut(QKeySequence("Ctrl+F5"));
  addActions({MainMenuStartCalculation, MainMenuStopCalculation});
  addActions(QList<QAction*>(Extra.begin(), Extra.end()));
  addAction(MainMenuAdvancedOptions);
  connect(MainMenuStartCalculation, &QAction::triggered, this, [this] { ButtonStartCalcClick(); });
  connect(MainMenuStopCalculation, &QAction::triggered, this, [this] { ButtonStopCalcClick(); });
  connect(MainMenuAdvancedOptions, &QAction::triggered, this,
          [this] { MainMenuAdvancedOptionsClick(); });
}

void TAnalysisWindow::AttachRecentFiles(QLineEdit* DataFiles, std::function<void()> Fill) {
  PopupMenuRecentFiles = new QMenu(this);
  DataFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DataFiles, &QWidget::customContextMenuRequested, this,
          [this, DataFiles, Fill = std::move(Fill)](const QPoint& pos) {
            Fill();
            PopupMenuRecentFiles->popup(DataFiles->mapToGlobal(pos));
          });
}

bool TAnalysisWindow::eventFilter(QObject* watched, QEvent* event) {
  // The input box follows the width its rows need (captions change with the data type).
  if (watched == ScrollPanel && event->type() == QEvent::LayoutRequest) FitInputBox();
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Size

QSize TAnalysisWindow::InputBoxSize() const {
  if (!ScrollPanel || !GroupBoxInput) return {};
  // As wide as the rows need at their least (captions in full, edits at their minimum) and a
  // little room for the edits; as high as all rows at their preferred height.
  QSize panel =
      ScrollPanel->layout() ? ScrollPanel->layout()->totalSizeHint() : ScrollPanel->sizeHint();
  if (ScrollPanel->layout())
    panel.setWidth(ScrollPanel->layout()->totalMinimumSize().width() + ScaleDimension(4));
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QMargins box = GroupBoxInput->contentsMargins();
  const QMargins inner =
      GroupBoxInput->layout() ? GroupBoxInput->layout()->contentsMargins() : QMargins();
  return QSize(panel.width() + bar + box.left() + box.right() + inner.left() + inner.right(),
               panel.height() + box.top() + box.bottom() + inner.top() + inner.bottom());
}

void TAnalysisWindow::FitInputBox() {
  if (!GroupBoxInput) return;
  const int width = InputBoxSize().width();
  if (width <= 0 || width == GroupBoxInput->minimumWidth()) return;
  GroupBoxInput->setFixedWidth(width);
  // The window never gets narrower than the box and a usable output area.
  const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
  setMinimumWidth(width + ScaleDimension(OutputMinWidth) + m.left() + m.right());
}

QSize TAnalysisWindow::OpeningSize() const {
  // Every row of the input panel at full height (the box scrolls only when the main window is
  // smaller), the box as wide as its widest row plus a scroll bar, and room for the outputs.
  const QSize input = InputBoxSize();
  const QSize minimum = layout() ? layout()->totalMinimumSize() : minimumSizeHint();
  const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
  const int strip = Panel13 ? Panel13->minimumHeight() + ScaleDimension(6) : 0;
  const int width = input.width() + ScaleDimension(OutputWidth) + m.left() + m.right();
  const int height =
      std::max(input.height(), ScaleDimension(OutputHeight)) + strip + m.top() + m.bottom();
  return QSize(std::max(width, minimum.width()), std::max(height, minimum.height()));
}
