/*
 * Builds a tabbed dialog of controls and moves their values to and from the options struct held by
 * the generator window that owns it. SetMoreOptionsValues fills the controls, and ReadInto parses
 * and range-checks them. Apply and Save both run ReadInto on a copy of the window's options, so a
 * refused entry leaves those options as they were and the dialog open. The constructor puts only
 * fixed starting texts in the edits, so SetMoreOptionsValues must run before they show the
 * window's real options. Six FFT and filter sizes are handled by one shared index, which ties
 * several parallel arrays together.
 */
#include "tools/forms/form_more_options_generate_time_series.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "analysis/shared/forms/settings_group_store.h"
#include "presentation/edit_rules.h"
#include "tools/forms/form_generate_time_series.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Slot i means the same setting here, in the two name arrays below, in kPairs and in SizeCombos.
// Slots 0 to 2 are long-crested and 3 to 5 short-crested, and the constructor's i < 3 and i % 3
// tests depend on that, so reorder all of them together or not at all.
constexpr std::array<const char*, 6> kSizeNames{"ComboBoxLongCrestedRandomPhaseFFTSize",
                                                "ComboBoxLongCrestedRandomComplexSpectrumFFTSize",
                                                "ComboBoxLongCrestedWhiteNoiseFilterLength",
                                                "ComboBoxShortCrestedRandomPhaseFFTSize",
                                                "ComboBoxShortCrestedRandomComplexSpectrumFFTSize",
                                                "ComboBoxShortCrestedWhiteNoiseFilterLength"};
// These strings go to SaveGeneratorOption as option names, so they are keys and not display text.
constexpr std::array<const char*, 6> kAutomaticNames{
    "AutomaticLongCrestedRandomPhaseFFTSize",
    "AutomaticLongCrestedRandomComplexSpectrumFFTSize",
    "AutomaticLongCrestedWhiteNoiseFilterLength",
    "AutomaticShortCrestedRandomPhaseFFTSize",
    "AutomaticShortCrestedRandomComplexSpectrumFFTSize",
    "AutomaticShortCrestedWhiteNoiseFilterLength"};
constexpr std::array<const char*, 6> kSizeValueNames{
    "LongCrestedRandomPhaseFFTSizeDefault",
    "LongCrestedRandomComplexSpectrumFFTSizeDefault",
    "LongCrestedWhiteNoiseFilterLengthDefault",
    "ShortCrestedRandomPhaseFFTSizeDefault",
    "ShortCrestedRandomComplexSpectrumFFTSizeDefault",
    "ShortCrestedWhiteNoiseFilterLengthDefault"};

// Pointers to members let one loop reach six differently named flag and size fields:
// o.*kPairs[i].Size is the size field of slot i in whichever options object o is.
struct TSizePair {
  bool TGeneratorOptions::*Automatic;
  std::int32_t TGeneratorOptions::*Size;
};
constexpr std::array<TSizePair, 6> kPairs{{
    {&TGeneratorOptions::AutomaticLongCrestedRandomPhaseFFTSize,
     &TGeneratorOptions::LongCrestedRandomPhaseFFTSizeDefault},
    {&TGeneratorOptions::AutomaticLongCrestedRandomComplexSpectrumFFTSize,
     &TGeneratorOptions::LongCrestedRandomComplexSpectrumFFTSizeDefault},
    {&TGeneratorOptions::AutomaticLongCrestedWhiteNoiseFilterLength,
     &TGeneratorOptions::LongCrestedWhiteNoiseFilterLengthDefault},
    {&TGeneratorOptions::AutomaticShortCrestedRandomPhaseFFTSize,
     &TGeneratorOptions::ShortCrestedRandomPhaseFFTSizeDefault},
    {&TGeneratorOptions::AutomaticShortCrestedRandomComplexSpectrumFFTSize,
     &TGeneratorOptions::ShortCrestedRandomComplexSpectrumFFTSizeDefault},
    {&TGeneratorOptions::AutomaticShortCrestedWhiteNoiseFilterLength,
     &TGeneratorOptions::ShortCrestedWhiteNoiseFilterLengthDefault},
}};

// Entry 0 is "Automatic" and entry k from 1 to 13 is the number 2^(k+3), so the list runs from 16
// (k = 1) to 65536 (k = 13). SetMoreOptionsValues repeats this formula to find an entry, so both
// loops must change together.
QComboBox* SizeCombo(const char* name, const char* hint) {
  auto* c = new QComboBox;
  c->setObjectName(name);
  c->addItem("Automatic");
  for (int k = 1; k <= 13; ++k) c->addItem(QString::number(1 << (k + 3)));
  c->setToolTip(hint);
  return c;
}

}  // namespace

TFormMoreOptionsGenerateTimeSeries::TFormMoreOptionsGenerateTimeSeries(
    TFormGenerateTimeSeries* Window)
    : QDialog(Window), window_(Window) {
  setObjectName("FormMoreOptionsGenerateTimeSeries");
  setWindowTitle("Generate Time Series - More Options");
  AddHelpKey(this, "generate.html#options");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  // Closing destroys the dialog, so a pointer to it is good only until then; the destructor clears
  // the one the window keeps.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* top = new QVBoxLayout(this);
  PageControl = new QTabWidget;
  PageControl->setObjectName("PageControl");
  top->addWidget(PageControl);
  const auto page = [&](const char* title) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    PageControl->addTab(w, title);
    return v;
  };
  const auto grid = [](QVBoxLayout* v, const char* title) {
    auto* g = new QGroupBox(title);
    auto* l = new QGridLayout(g);
    v->addWidget(g);
    return l;
  };
  // Adds a labelled edit as a new last row of the grid. The check is copied into the connection,
  // so it lives on after the constructor returns, and a null hint means no tooltip.
  const auto edit = [this](QGridLayout* l, const char* name, const char* label, const char* text,
                           const char* hint, std::function<void(QLineEdit*)> check) {
    auto* e = new QLineEdit(text);
    e->setObjectName(name);
    if (hint) e->setToolTip(hint);
    const int row = l->rowCount();
    l->addWidget(new QLabel(label), row, 0);
    l->addWidget(e, row, 1);
    connect(e, &QLineEdit::editingFinished, this, [e, check] {
      // A check that moves the focus makes the edit finish again while the first check is still
      // running; the flag drops that second call. Being static in a single lambda body, it is
      // shared by all edits made here, so leaving one edit cannot start a check of another
      // meanwhile.
      static bool checking = false;
      if (checking) return;
      checking = true;
      check(e);
      checking = false;
    });
    return e;
  };
  QVBoxLayout* general = page("General");
  QGridLayout* g = grid(general, "");
  EditDensity =
      edit(g, "EditDensity", "Density of water [kg/m3]", "1000", nullptr,
           [](QLineEdit* e) { ValidateFloatEdit(e, false, true, false, false, false, 0, 0); });
  general->addStretch();

  QVBoxLayout* regular = page("Regular Waves");
  QGridLayout* sf = grid(regular, "Stream Function");
  EditStreamFunctionTheoryOrder =
      edit(sf, "EditStreamFunctionTheoryOrder", "Order (N)", "20", "Order of streamfunction",
           [](QLineEdit* e) { ValidateIntegerEdit(e, false, true, false, false, false, 0, 0); });
  QGridLayout* first = grid(regular, "1st Order");
  ComboBox1OrderStokeProfiles = new QComboBox;
  ComboBox1OrderStokeProfiles->setObjectName("ComboBox1OrderStokeProfiles");
  for (const char* t : {"Use linear expressions also for z>0", "Wheeler stretch",
                        "Constant value above MVL", "Extrapolation from z=0"})
    ComboBox1OrderStokeProfiles->addItem(t);
  ComboBox1OrderStokeProfiles->setToolTip(DisplayText(
      "Choose between various methods to modify velocity and acceleration profiles.\rIn the "
      "derivation of the 1. order theory It's assumed that the wave height is much smaller than "
      "the wavelength. Because of this the kinematics is only valid up to the mean water level."));
  first->addWidget(new QLabel("Velocity and acceleration profiles"), 0, 0);
  first->addWidget(ComboBox1OrderStokeProfiles, 0, 1);
  regular->addStretch();

  const char* blockHint = "Number of data points in one FFT block. ";
  const char* filterHint =
      "Length of digital filter. Filter length should be long enough to resolve reasonably the "
      "spectrum.";
  QVBoxLayout* longCrested = page("Long Crested Waves");
  QGridLayout* lg = grid(longCrested, "FFT Block Size / Filter Length");
  QVBoxLayout* shortCrested = page("Short Crested Waves");
  QGridLayout* sg0 = grid(shortCrested, "");
  EditShortCrestedAngleInterval =
      edit(sg0, "EditShortCrestedAngleInterval", "Angle Interval [deg.]", "90",
           "The angle interval is the number of degrees to each side of mean direction to generate "
           "waves (90 deg. recommended)",
           [](QLineEdit* e) { ValidateFloatEdit(e, false, true, true, false, true, 0, 90); });
  EditShortCrestedDirNo =
      edit(sg0, "EditShortCrestedDirNo", "Number of Directions:", "180",
           "The number of directions in the above given interval to generate waves",
           [](QLineEdit* e) { ValidateIntegerEdit(e, false, true, false, false, false, 0, 0); });
  QGridLayout* sg = grid(shortCrested, "FFT Block Size / Filter Length");
  const char* labels[3] = {"InvFFT - Random Phase", "InvFFT - Random Complex Spectrum",
                           "White Noise Filtering"};
  for (int i = 0; i < 6; ++i) {
    QGridLayout* l = i < 3 ? lg : sg;
    const bool filter = i % 3 == 2;
    // The short-crested filter hint gets a line break after its first sentence: ". F" occurs once
    // in the text, between "filter" and "Filter".
    const QString hint =
        filter ? (i < 3 ? QString(filterHint) : QString(filterHint).replace(". F", ".\nF"))
               : QString(blockHint);
    SizeCombos[i] = SizeCombo(kSizeNames[i], "");
    SizeCombos[i]->setToolTip(hint);
    l->addWidget(new QLabel(labels[i % 3]), i % 3, 0);
    l->addWidget(SizeCombos[i], i % 3, 1);
  }
  longCrested->addStretch();
  shortCrested->addStretch();

  auto* buttons = new QHBoxLayout;
  const auto button = [&](QPushButton*& b, const char* name, const char* text, const char* hint) {
    b = new QPushButton(text);
    b->setObjectName(name);
    b->setToolTip(hint);
    // Buttons in a QDialog are auto-default unless told otherwise, and would then answer Enter;
    // here Enter is meant to move to the next control.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  };
  button(ButtonSave, "ButtonSave", "Save", "Click to save settings.");
  button(ButtonApply, "ButtonApply", "Apply", "Click to apply settings without saving it ");
  button(ButtonDefault, "ButtonDefault", "Defaults", "Click to load default settings");
  button(ButtonCancel, "ButtonCancel", "Cancel", "Click to cancel changes made");
  top->addLayout(buttons);
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
  connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { close(); });
  PageControl->setCurrentIndex(0);
  // Ties the dialog to the size its layout asks for, so the user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TFormMoreOptionsGenerateTimeSeries::~TFormMoreOptionsGenerateTimeSeries() {
  // The edits are child widgets and are deleted by the base class after this body, so they still
  // exist while they are detached.
  DetachEditExits(this);
  // Clears the window's pointer only if it still names this dialog, so that one belonging to
  // another dialog is left alone.
  if (window_ && window_->MoreOptions == this) window_->MoreOptions = nullptr;
}

// Takes every value from the argument and never reads the window, so the caller decides which
// options are shown.
void TFormMoreOptionsGenerateTimeSeries::SetMoreOptionsValues(const TGeneratorOptions& o) {
  EditDensity->setText(QString::fromStdString(GeneralNumberText(o.Density)));
  // The stored type is the combo index itself, so the order of the four entries in the constructor
  // is part of the stored meaning.
  ComboBox1OrderStokeProfiles->setCurrentIndex(o.Stoke1OrderProfilesType);
  EditStreamFunctionTheoryOrder->setText(QString::number(o.StreamFunctionTheoryOrder));
  for (int i = 0; i < 6; ++i) {
    if (o.*kPairs[i].Automatic) {
      SizeCombos[i]->setCurrentIndex(0);
      continue;
    }
    // Searches for the entry whose number equals the stored size: 1024 is 2^10, so k = 7 is
    // selected. A size that equals no entry leaves the selection unchanged.
    for (int k = 1; k <= 13; ++k)
      if ((1 << (k + 3)) == o.*kPairs[i].Size) SizeCombos[i]->setCurrentIndex(k);
  }
  EditShortCrestedAngleInterval->setText(
      QString::fromStdString(GeneralNumberText(o.AngleInterval)));
  EditShortCrestedDirNo->setText(QString::number(o.DirNo));
}

// Nothing is written to the argument until every edit has been parsed and every range has passed,
// so a false return leaves it untouched.
bool TFormMoreOptionsGenerateTimeSeries::ReadInto(TGeneratorOptions& o) {
  // Integers also travel as double so one helper serves both kinds; a double holds every 32-bit
  // integer exactly, so the casts back lose nothing.
  const auto number = [](QLineEdit* e, double& v, bool integer) {
    double d = 0;
    std::int32_t i = 0;
    const std::string text = e->text().toStdString();
    const bool ok = integer ? TryEntryToInt(text, i) : TryEntryToFloat(text, d);
    if (!ok) {
      e->setFocus();
      UiPrompt().Tell(integer ? "Must be an integer" : "Not a valid floating point",
                      TPromptKind::Warning);
      return false;
    }
    v = integer ? i : d;
    return true;
  };
  // The tests below stop at the first edit that fails, so the user gets one message and the focus
  // lands on that edit.
  double density = 0, order = 0, angle = 0, dirNo = 0;
  if (!number(EditDensity, density, false) || !number(EditStreamFunctionTheoryOrder, order, true) ||
      !number(EditShortCrestedAngleInterval, angle, false) ||
      !number(EditShortCrestedDirNo, dirNo, true))
    return false;
  // Values the edits refuse on leaving are refused here too, so a stored setting is always sound.
  if (!(density > 0) || order < 1 || order > 100 || !(angle > 0 && angle <= 90) || dirNo < 1 ||
      dirNo > 3600) {
    // Reached for a density not above 0, an order outside 1 to 100, an angle not above 0 or over
    // 90, or a direction count outside 1 to 3600. Density and angle are tested as !(x > 0), which
    // also refuses NaN.
    UiPrompt().Tell("One or more of the inputs are not valid", TPromptKind::Information);
    return false;
  }
  o.Density = density;
  o.Stoke1OrderProfilesType = ComboBox1OrderStokeProfiles->currentIndex();
  o.StreamFunctionTheoryOrder = static_cast<std::int32_t>(order);
  for (int i = 0; i < 6; ++i) {
    const int index = SizeCombos[i]->currentIndex();
    o.*kPairs[i].Automatic = index == 0;
    // Under "Automatic" the size field keeps its earlier number. Otherwise the entry's text is the
    // value: index 5 shows "256" and stores 256.
    if (index != 0) o.*kPairs[i].Size = SizeCombos[i]->currentText().toInt();
  }
  o.AngleInterval = angle;
  o.DirNo = static_cast<std::int32_t>(dirNo);
  return true;
}

// Starting from the window's current options keeps any field this dialog does not edit.
void TFormMoreOptionsGenerateTimeSeries::ButtonApplyClick() {
  TGeneratorOptions o = window_->Options;
  if (!ReadInto(o)) return;
  window_->Options = o;
  close();
}

// Stores the options one by one by name and then hands the same copy to the window, so the stored
// and the live values agree. A failed read returns before the store is opened.
void TFormMoreOptionsGenerateTimeSeries::ButtonSaveClick() {
  TGeneratorOptions o = window_->Options;
  if (!ReadInto(o)) return;
  auto store = OpenSettingsGroup(kGenerateTimeSeriesSettingsGroup);
  for (const char* name : {"Density", "Stoke1OrderProfilesType", "StreamFunctionTheoryOrder"})
    SaveGeneratorOption(*store, name, o);
  for (int i = 0; i < 6; ++i) {
    SaveGeneratorOption(*store, kAutomaticNames[i], o);
    // An "Automatic" choice keeps the stored size as it was.
    if (!(o.*kPairs[i].Automatic)) SaveGeneratorOption(*store, kSizeValueNames[i], o);
  }
  SaveGeneratorOption(*store, "AngleInterval", o);
  SaveGeneratorOption(*store, "DirNo", o);
  // Lets go of the store here, before the window is updated and the dialog closes, instead of at
  // the end of the function.
  store.reset();
  window_->Options = o;
  close();
}

// The window's options are reset first and the controls refilled from them, so the order matters.
// The reset does not wait for Apply, and closing with Cancel does not undo it.
void TFormMoreOptionsGenerateTimeSeries::ButtonDefaultClick() {
  window_->DefaultMoreOptions();
  SetMoreOptionsValues(window_->Options);
}

// Enter acts like Tab and is accepted here, so QDialog never sees it and cannot press a default
// button.
void TFormMoreOptionsGenerateTimeSeries::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    event->accept();
    return;
  }
  // Escape takes the same close() path as the Cancel button.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFormMoreOptionsGenerateTimeSeries::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
}
