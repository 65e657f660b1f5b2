/*
 * Builds the dialog of advanced reflection options and carries values between its widgets and the
 * owner's TReflectionOptions. Controls copies the widgets into a plain record of texts, flags and
 * indexes, SetMoreOptionsValues fills the widgets from such a record, and the checking and
 * converting is done on the record by functions outside the form. Apply works on a copy, so a
 * refused value leaves the owner's options as they were; Save writes to the settings store and
 * then goes through Apply. The constructor does not load the option values, which is left to
 * SetMoreOptionsValues.
 */
#include "analysis/reflection/forms/form_more_options_reflection.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "types/number_text.h"
#include "ui/forms/dialog_keys.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/options_dialog_layout.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The object name matters beyond styling: ShowRefusal finds the control to focus by the name that
// a failed check returns, so these names have to match the ones the checks use.
QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}
QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  return c;
}
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  return c;
}

// A store that leaves one value out (the down-sampling frequency while down-sampling is off).
struct TSkippingStore : TOptionsStore {
  // Held by reference, so the wrapper must not outlive the store it passes on to.
  TOptionsStore& Inner;
  std::string Skip;
  TSkippingStore(TOptionsStore& inner, std::string skip) : Inner(inner), Skip(std::move(skip)) {}
  std::optional<std::string> Read(const std::string& n) override { return Inner.Read(n); }
  void Write(const std::string& n, const std::string& t) override {
    // The skipped value is neither written nor removed, so whatever the inner store already holds
    // under that name stays there.
    if (n != Skip) Inner.Write(n, t);
  }
};

}  // namespace

// Options is kept as a reference and changed in place, so the owner's record has to outlive the
// dialog. The two callbacks are moved into the form and may be empty; both are tested before they
// are called.
TFormMoreOptionsReflection::TFormMoreOptionsReflection(
    QWidget* Owner, TReflectionOptions& Options, std::function<void()> Invalidate,
    std::function<std::unique_ptr<TOptionsStore>()> OpenStore)
    : QDialog(Owner),
      options_(Options),
      invalidate_(std::move(Invalidate)),
      openStore_(std::move(OpenStore)) {
  setObjectName("FormMoreOptionsReflection");
  setWindowTitle("Reflection - More Options");
  AddHelpKey(this, "reflection.html#options");
  setModal(true);
  PageControl1 = new QTabWidget(this);

  auto* general = new QWidget;
  CheckListBoxMoreOptionsTasks = new QListWidget(general);
  CheckListBoxMoreOptionsTasks->setObjectName("CheckListBoxMoreOptionsTasks");
  // The order of these rows is fixed: Controls and SetMoreOptionsValues address them as 0, 1 and
  // 2, and closing the dialog tests rows 1 and 2 as the two reflection analyses.
  for (const char* t : {"Bandpass Filtering", "Frequency Domain Reflection Analysis",
                        "Time Domain Reflection Analysis"}) {
    auto* item = new QListWidgetItem(t, CheckListBoxMoreOptionsTasks);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // A list item shows its check box only after it has been given a check state, so this is
    // needed even though SetMoreOptionsValues sets the state again.
    item->setCheckState(Qt::Checked);
  }
  CheckBoxDownSample =
      Check(general, "CheckBoxDownSample", "Downsample if sample frequency is above:");
  EditDownSampleFrequency = Edit(general, "EditDownSampleFrequency");
  EditDensity = Edit(general, "EditDensity");
  CheckboxForceUniformWeights =
      Check(general, "CheckboxForceUniformWeights", "Force uniform weights to each gauge");
  CheckboxForceUniformWeights->setToolTip(
      "If checked separation use uniform weights (Mansard-Funke). If unchecked weights will be "
      "choosen based on Zelt method.");
  auto* g = new QFormLayout(general);
  g->addRow(CheckListBoxMoreOptionsTasks);
  g->addRow(CheckBoxDownSample, EditDownSampleFrequency);
  g->addRow("Density of water [kg/m³]", EditDensity);
  g->addRow(CheckboxForceUniformWeights);
  PageControl1->addTab(general, "General");

  auto* band = new QWidget;
  CheckBoxHighPassfp = Check(band, "CheckBoxHighPassfp", "Spectra dependent [Hz]");
  EditCutOffLowBoundLimitFactor = Edit(band, "EditCutOffLowBoundLimitFactor");
  CheckBoxHighPassGenerel = Check(band, "CheckBoxHighPassGenerel", "Spectra independent [Hz]");
  EditCutOffLowBoundLimit = Edit(band, "EditCutOffLowBoundLimit");
  const QStringList scales{"In Model Scale", "In Prototype Scale"};
  const QStringList minMax{"Minimum", "Maximum"};
  ComboBoxHighPass = Combo(band, "ComboBoxHighPass", scales);
  ComboBoxHighpassMinMax = Combo(band, "ComboBoxHighpassMinMax", minMax);
  CheckBoxLowPassfp = Check(band, "CheckBoxLowPassfp", "Spectra dependent [Hz]");
  EditCutOffTopBoundLimitFactor = Edit(band, "EditCutOffTopBoundLimitFactor");
  CheckBoxLowPassGenerel = Check(band, "CheckBoxLowPassGenerel", "Spectra independent [Hz]");
  EditCutOffTopBoundLimit = Edit(band, "EditCutOffTopBoundLimit");
  ComboBoxLowPass = Combo(band, "ComboBoxLowPass", scales);
  ComboBoxLowpassMinMax = Combo(band, "ComboBoxLowpassMinMax", minMax);
  CheckBoxBandpassAllowPointsToBeSkipped =
      Check(band, "CheckBoxBandpassAllowPointsToBeSkipped",
            "Allow few data points to be skipped in the end of the data file (faster)");
  CheckBoxBandpassAllowPointsToBeSkipped->setToolTip(
      "Enable this to allow up to 0.5% of the datapoints to be removed for faster filtering "
      "(recommended)");
  CheckBoxBandpassPeriodCalcOnly =
      Check(band, "CheckBoxBandpassPeriodCalcOnly",
            "Apply only for calculation of periods and down crossings");
  auto* b = new QFormLayout(band);
  b->addRow(new QLabel("High pass frequency"));
  b->addRow("Use minimum/maximum of below given:", ComboBoxHighpassMinMax);
  b->addRow(CheckBoxHighPassfp, EditCutOffLowBoundLimitFactor);
  b->addRow(CheckBoxHighPassGenerel, EditCutOffLowBoundLimit);
  b->addRow("", ComboBoxHighPass);
  b->addRow(new QLabel("Low pass frequency"));
  b->addRow("Use minimum/maximum of below given:", ComboBoxLowpassMinMax);
  b->addRow(CheckBoxLowPassfp, EditCutOffTopBoundLimitFactor);
  b->addRow(CheckBoxLowPassGenerel, EditCutOffTopBoundLimit);
  b->addRow("", ComboBoxLowPass);
  b->addRow(CheckBoxBandpassAllowPointsToBeSkipped);
  b->addRow(CheckBoxBandpassPeriodCalcOnly);
  PageControl1->addTab(band, "Bandpass Filtering");

  auto* freq = new QWidget;
  QStringList blocks{"Automatic"};
  // "Automatic" takes index 0, so the block length at position k of FFTBlockLengths stands at
  // index k + 1. The record carries the index and not the length.
  for (std::int32_t n : FFTBlockLengths()) blocks << QString::number(n);
  ComboBoxDataNoInFFTBlock = Combo(freq, "ComboBoxDataNoInFFTBlock", blocks);
  EditTaperWidth = Edit(freq, "EditTaperWidth");
  EditTaperWidth->setToolTip(
      "Taper width in percent of the subseries. The cosine squared data window is used.");
  EditOverlap = Edit(freq, "EditOverlap");
  EditOverlap->setToolTip("Overlap of subseries in each end");
  QStringList orders{"Automatic"};
  // With "Automatic" at index 0 the index equals the order itself: index 5 is order 5.
  for (int k = 1; k <= 30; ++k) orders << QString::number(k);
  ComboBoxOrderRegularWaves = Combo(freq, "ComboBoxOrderRegularWaves", orders);
  ComboBoxRegularUOrQ_Zero = Combo(freq, "ComboBoxRegularUOrQ_Zero", {"U=0", "q=0"});
  auto* f = new QFormLayout(freq);
  f->addRow("Data no. in FFT block", ComboBoxDataNoInFFTBlock);
  f->addRow("Taper width (% of subseries)", EditTaperWidth);
  f->addRow("Overlap (% of subseries)", EditOverlap);
  f->addRow("Order of regular waves ", ComboBoxOrderRegularWaves);
  f->addRow("Regular wave current", ComboBoxRegularUOrQ_Zero);
  PageControl1->addTab(freq, "Frequency Domain Analysis");

  auto* time = new QWidget;
  EditTimeWindowGF = Edit(time, "EditTimeWindowGF");
  EditHilbertFilterLength = Edit(time, "EditHilbertFilterLength");
  EditTimeWindowRefCoef = Edit(time, "EditTimeWindowRefCoef");
  EditMoreOptionTimeDomainFilterConst = Edit(time, "EditMoreOptionTimeDomainFilterConst");
  // "Custom [m]" has to stay at index 3, which ComboBoxTimeDomain_XCoordChange tests to show the
  // coordinate edit.
  ComboBoxTimeDomain_XCoord =
      Combo(time, "ComboBoxTimeDomain_XCoord",
            {"First gauge (x = 0)", "Average of all gauges", "Last gauge", "Custom [m]"});
  EditTimeDomain_CustomXCoord = Edit(time, "EditTimeDomain_CustomXCoord");
  // One group per analysis of the time domain, each with its own settings.
  auto* t = new QVBoxLayout(time);
  // Adds a titled box below the earlier ones and returns its form layout, so the boxes stand on
  // the page in the order of the calls.
  auto group = [&](const char* title) {
    auto* box = new QGroupBox(title, time);
    box->setObjectName(title);
    t->addWidget(box);
    return new QFormLayout(box);
  };
  QFormLayout* gf = group("Groupiness Factor (GF)");
  gf->addRow("Number of points in time window", EditTimeWindowGF);
  gf->addRow("Hilbert filter length", EditHilbertFilterLength);
  group("Reflection Coefficient")->addRow("Number of points in time window", EditTimeWindowRefCoef);
  group("Zero-Crossing Analysis")
      ->addRow("Min. number of points between downcrossings", EditMoreOptionTimeDomainFilterConst);
  QFormLayout* x = group("Output Coordinate (x) for Output Timeseries");
  x->addRow(ComboBoxTimeDomain_XCoord);
  x->addRow("x-coordinate:", EditTimeDomain_CustomXCoord);
  t->addStretch(1);
  PageControl1->addTab(time, "Time Domain Analysis");

  ButtonSave = new QPushButton("Save", this);
  ButtonApply = new QPushButton("Apply", this);
  ButtonDefault = new QPushButton("Defaults", this);
  ButtonCancel = new QPushButton("Cancel", this);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit would
  // then press one of them instead of moving on to the next control.
  for (QPushButton* p : {ButtonSave, ButtonApply, ButtonDefault, ButtonCancel})
    p->setAutoDefault(false);
  auto* v = new QVBoxLayout(this);
  v->addWidget(PageControl1);
  v->addLayout(OptionsDialogButtonRow(ButtonDefault, ButtonApply, ButtonSave, ButtonCancel));
  LetTabRowsScroll(this);
  ExplainSpectraDependentCutOffs(this);

  connect(ButtonApply, &QPushButton::clicked, this, &TFormMoreOptionsReflection::ButtonApplyClick);
  connect(ButtonSave, &QPushButton::clicked, this, &TFormMoreOptionsReflection::ButtonSaveClick);
  connect(ButtonDefault, &QPushButton::clicked, this,
          &TFormMoreOptionsReflection::ButtonDefaultClick);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  // toggled also fires when the state is set from code, but only if it really changes;
  // SetMoreOptionsValues therefore calls the handler itself as well.
  connect(CheckBoxDownSample, &QCheckBox::toggled, this,
          &TFormMoreOptionsReflection::CheckBoxDownSampleClick);
  connect(ComboBoxTimeDomain_XCoord, &QComboBox::currentIndexChanged, this,
          &TFormMoreOptionsReflection::ComboBoxTimeDomain_XCoordChange);
  // The checks on leaving an edit.
  auto onExit = [this](QLineEdit* e, auto check) {
    // The edit and its check are captured by value, since both the loop variables and this helper
    // are gone when the signal arrives. editingFinished comes on Enter and when the edit loses the
    // focus.
    connect(e, &QLineEdit::editingFinished, this, [e, check] { check(e); });
  };
  onExit(EditTaperWidth,
         [](QLineEdit* e) { ValidateFloatEdit(e, false, true, true, true, false, 0, 50); });
  onExit(EditOverlap,
         [](QLineEdit* e) { ValidateFloatEdit(e, false, true, true, true, false, 0, 100); });
  for (QLineEdit* e :
       {EditDownSampleFrequency, EditDensity, EditCutOffLowBoundLimitFactor,
        EditCutOffLowBoundLimit, EditCutOffTopBoundLimitFactor, EditCutOffTopBoundLimit})
    onExit(e, [](QLineEdit* x) { ValidateFloatEdit(x, false, true, false, false, false, 0, 0); });
  for (QLineEdit* e : {EditTimeWindowGF, EditTimeWindowRefCoef})
    onExit(e, [](QLineEdit* x) { ValidateFloatEdit(x, true, true, false, false, false, 0, 0); });
  onExit(EditMoreOptionTimeDomainFilterConst,
         [](QLineEdit* x) { ValidateFloatEdit(x, true, true, false, true, false, 0, 0); });
  onExit(EditHilbertFilterLength,
         [](QLineEdit* x) { ValidateIntegerEdit(x, true, true, false, true, false, 16, 0); });
  onExit(EditTimeDomain_CustomXCoord,
         [](QLineEdit* x) { ValidateFloatEdit(x, false, false, false, false, false, 0, 0); });
  // Enter moves on to the next control as Tab does; Esc closes as Cancel does.
  MoveFocusOnEnter(this);
  PageControl1->setCurrentIndex(0);
  // The dialog opens as wide as its row of tabs, every tab in view; made narrower, the row
  // scrolls.
  const QSize hint = sizeHint();
  // Eight pixels at 96 dpi, scaled to the screen: 12 at 144 dpi.
  const int frame = 8 * logicalDpiX() / 96;
  // The width by which the row of tabs exceeds the tab widget's own hint. A tab bar of 560 with a
  // frame of 8 against a hint of 500 gives 68 more pixels; a negative result means the tabs fit,
  // and is cut to 0 below.
  const int missing =
      PageControl1->tabBar()->sizeHint().width() + frame - PageControl1->sizeHint().width();
  resize(hint.width() + std::max(0, missing), hint.height());
}

// The child edits are deleted by the base class after this body has run. An edit that still has
// the focus could then send editingFinished into checks that use a half-destroyed form, so the
// exits are detached while everything is still alive.
TFormMoreOptionsReflection::~TFormMoreOptionsReflection() { DetachEditExits(this); }

// A snapshot without any checking: texts come as typed, even if they are not numbers, and combo
// boxes as indexes. Apply, Save and the closing checks all start from it, so a new control has to
// be added here and in SetMoreOptionsValues.
TReflectionOptionsControls TFormMoreOptionsReflection::Controls() const {
  TReflectionOptionsControls c;
  for (int k = 0; k < 3; ++k)
    c.Tasks[static_cast<std::size_t>(k)] =
        CheckListBoxMoreOptionsTasks->item(k)->checkState() == Qt::Checked;
  auto text = [](const QLineEdit* e) { return e->text().toStdString(); };
  c.DownSample = CheckBoxDownSample->isChecked();
  c.DownSampleFrequency = text(EditDownSampleFrequency);
  c.Density = text(EditDensity);
  c.ForceUniformWeights = CheckboxForceUniformWeights->isChecked();
  c.BandpassAllowPointsToBeSkipped = CheckBoxBandpassAllowPointsToBeSkipped->isChecked();
  c.BandpassPeriodCalcOnly = CheckBoxBandpassPeriodCalcOnly->isChecked();
  // The band-pass widgets are read by a helper that gets the whole form and fills the same record;
  // ShowBandPassWidgets is its counterpart when the values are shown.
  ReadBandPassWidgets(*this, c);
  c.DataNoInFFTBlock = ComboBoxDataNoInFFTBlock->currentIndex();
  c.OrderRegularWaves = ComboBoxOrderRegularWaves->currentIndex();
  c.RegularUOrQ_Zero = ComboBoxRegularUOrQ_Zero->currentIndex();
  c.TimeDomainXCoord = ComboBoxTimeDomain_XCoord->currentIndex();
  c.CustomXCoord = text(EditTimeDomain_CustomXCoord);
  c.TaperWidth = text(EditTaperWidth);
  c.Overlap = text(EditOverlap);
  c.FilterConst = text(EditMoreOptionTimeDomainFilterConst);
  c.HilbertFilterLength = text(EditHilbertFilterLength);
  c.TimeWindowGF = text(EditTimeWindowGF);
  c.TimeWindowRefCoef = text(EditTimeWindowRefCoef);
  return c;
}

void TFormMoreOptionsReflection::SetMoreOptionsValues() {
  const TReflectionOptionsControls c = OptionsToControls(options_, Controls());
  for (int k = 0; k < 3; ++k)
    CheckListBoxMoreOptionsTasks->item(k)->setCheckState(
        c.Tasks[static_cast<std::size_t>(k)] ? Qt::Checked : Qt::Unchecked);
  auto set = [](QLineEdit* e, const std::string& t) { e->setText(QString::fromStdString(t)); };
  CheckBoxDownSample->setChecked(c.DownSample);
  set(EditDownSampleFrequency, c.DownSampleFrequency);
  set(EditDensity, c.Density);
  CheckboxForceUniformWeights->setChecked(c.ForceUniformWeights);
  CheckBoxBandpassAllowPointsToBeSkipped->setChecked(c.BandpassAllowPointsToBeSkipped);
  CheckBoxBandpassPeriodCalcOnly->setChecked(c.BandpassPeriodCalcOnly);
  ShowBandPassWidgets(*this, c);
  ComboBoxDataNoInFFTBlock->setCurrentIndex(c.DataNoInFFTBlock);
  ComboBoxOrderRegularWaves->setCurrentIndex(c.OrderRegularWaves);
  ComboBoxRegularUOrQ_Zero->setCurrentIndex(c.RegularUOrQ_Zero);
  ComboBoxTimeDomain_XCoord->setCurrentIndex(c.TimeDomainXCoord);
  set(EditTimeDomain_CustomXCoord, c.CustomXCoord);
  set(EditTaperWidth, c.TaperWidth);
  set(EditOverlap, c.Overlap);
  set(EditMoreOptionTimeDomainFilterConst, c.FilterConst);
  set(EditHilbertFilterLength, c.HilbertFilterLength);
  set(EditTimeWindowGF, c.TimeWindowGF);
  set(EditTimeWindowRefCoef, c.TimeWindowRefCoef);
  // Called directly because setChecked and setCurrentIndex send no signal when the value stays the
  // same. If the combo box already stood at index 0, for instance, the custom coordinate would
  // otherwise remain visible.
  CheckBoxDownSampleClick();
  ComboBoxTimeDomain_XCoordChange();
}

void TFormMoreOptionsReflection::CheckBoxDownSampleClick() {
  // The edit is only disabled: its text stays and is still read by Controls, and ButtonSaveClick
  // keeps it out of the store while the box is off.
  EditDownSampleFrequency->setEnabled(CheckBoxDownSample->isChecked());
}

void TFormMoreOptionsReflection::ComboBoxTimeDomain_XCoordChange() {
  const bool custom = ComboBoxTimeDomain_XCoord->currentIndex() == 3;
  // A hidden edit keeps its text, so choosing the custom coordinate again brings the earlier
  // number back.
  EditTimeDomain_CustomXCoord->setVisible(custom);
  // The caption goes with its edit.
  if (auto* form =
          qobject_cast<QFormLayout*>(EditTimeDomain_CustomXCoord->parentWidget()->layout()))
    if (QWidget* label = form->labelForField(EditTimeDomain_CustomXCoord))
      label->setVisible(custom);
}

// True means that the controls were refused and the caller has to stop; false means that nothing
// was shown and it may go on.
bool TFormMoreOptionsReflection::ShowRefusal(const TOptionsCheck& check) {
  if (check.Accepted()) return false;
  UiPrompt().Tell(check.Message, TPromptKind::Information);
  // The tab of the check is used directly as a page index, so its values must follow the order of
  // the addTab calls. The page comes to the front before the focus is set, since a control on a
  // hidden page cannot take it.
  PageControl1->setCurrentIndex(static_cast<int>(check.Tab));
  if (!check.Control.empty()) {
    // A name that no widget bears only costs the focus; the values are still refused.
    if (auto* w = findChild<QWidget*>(QString::fromStdString(check.Control))) w->setFocus();
  }
  return true;
}

void TFormMoreOptionsReflection::ButtonApplyClick() {
  int changes = 0;
  // ApplyOptionsControls works on this copy, so a refusal halfway leaves the owner's options
  // whole.
  TReflectionOptions next = options_;
  if (ShowRefusal(ApplyOptionsControls(Controls(), next, changes))) return;
  // The owner is told only when at least one value differs, so Apply without a change leaves
  // finished results on screen. The call comes before the new options are stored, so the callback
  // still sees the old ones.
  if (changes > 0 && invalidate_) invalidate_();
  options_ = next;
  accept();
}

void TFormMoreOptionsReflection::ButtonSaveClick() {
  const TReflectionOptionsControls c = Controls();
  // Nothing is written unless every control can be applied.
  if (ShowRefusal(CheckOptionsControls(c))) return;
  // Without a store, either because no callback was given or because it returned null, the writing
  // is left out and the values are still applied for this session.
  if (openStore_) {
    std::unique_ptr<TOptionsStore> store = openStore_();
    if (store) {
      // With down-sampling off its frequency is left out of the writing, so the edit's idle text
      // does not replace the stored one.
      TSkippingStore skipping(*store, c.DownSample ? "" : "DownSamplingFrequency");
      WriteReflectionOptions(skipping, OptionsFromControls(c, options_));
    }
  }
  // Reads and checks the controls once more, then stores the options and closes the dialog. The
  // store has already been released at the end of the block above.
  ButtonApplyClick();
}

void TFormMoreOptionsReflection::ButtonDefaultClick() {
  DefaultMoreOptions(options_);
  SetMoreOptionsValues();
}

// Reached by Cancel and by Esc. The rule is tested on the list as it stands on screen, not on the
// stored options, so unticking both analyses keeps the dialog open even if the change was never
// applied. Bandpass filtering, row 0, does not count as an analysis.
void TFormMoreOptionsReflection::reject() {
  const TReflectionOptionsControls c = Controls();
  if (!c.Tasks[1] && !c.Tasks[2]) {
    UiPrompt().Tell("Minimum one of the two reflection analysis should be done",
                    TPromptKind::Information);
    // Page 0 holds the list of tasks that has to be corrected.
    PageControl1->setCurrentIndex(0);
    return;
  }
  QDialog::reject();
}

// Closing by the window frame is tested here before QDialog handles it. The base handler of a
// visible dialog goes through reject, which repeats the same test and passes, as the tasks have
// just been found in order.
void TFormMoreOptionsReflection::closeEvent(QCloseEvent* event) {
  const TReflectionOptionsControls c = Controls();
  if (!c.Tasks[1] && !c.Tasks[2]) {
    UiPrompt().Tell("Minimum one of the two reflection analysis should be done",
                    TPromptKind::Information);
    PageControl1->setCurrentIndex(0);
    // Without ignore the close would go ahead although the message has refused it.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
