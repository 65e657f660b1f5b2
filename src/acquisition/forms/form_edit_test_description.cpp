/*
 * Runs a form in which an item of a test description has a checkbox for its inclusion and an edit
 * or list for its value. Fill loads a description into the controls, ButtonOKClick checks what was
 * typed and closes the form, and ReadBack then turns the controls into a description again.
 * ImportFile loads the same controls from a text file instead. EnableDisableEditFields sits
 * between them: it derives the enabled states and the shape parameter's caption, on which the OK
 * checks and ReadBack depend. The flag filling_ silences it while controls are being created or
 * loaded.
 */
#include "acquisition/forms/form_edit_test_description.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <optional>

#include "datafiles/ascii_line_reader.h"
#include "datafiles/test_description.h"
#include "presentation/edit_rules.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/ui_prompt.h"

// The captions double as keys: ReadBack compares the text of CheckBoxGamma with them to find the
// field the typed number belongs to, so types 0 to 2 have to match the literals in
// EnableDisableEditFields letter for letter.
std::string GetCheckboxTitleFromGammaDataType(std::int32_t T) {
  switch (T) {
    case 0:
      return "Peak enhancement factor";
    case 1:
      return "Sigma [Hz]";
    case 2:
      return "Bandwidth [Hz]";
    case 3:
      return "Sharpness parameter";
    default:
      return "";
  }
}

namespace {
QString G5(double v) { return QString::fromStdString(FloatToStrGeneral(v, 5)); }
// The number typed into an edit; nothing when its text is none.
std::optional<double> Typed(const QLineEdit* e) {
  return TryTypedStrToFloat(e->text().trimmed().toStdString());
}
// The number typed into an edit, or Stored when its text is no number (a disabled edit, which
// OK does not check, changes nothing).
double Value(const QLineEdit* e, double Stored) { return Typed(e).value_or(Stored); }
}  // namespace

// Builds the grid row by row, then the buttons. filling_ is still true here, so a signal that
// arrived before the last control exists would make EnableDisableEditFields return at once instead
// of using an unset pointer.
TFormEditTestDescription::TFormEditTestDescription(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FormEditTestDescription");
  setWindowTitle("Edit Test Description...");
  AddHelpKey(this, "acquisition.html#MemoTestDescription");
  auto* top = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  top->addLayout(g);
  int row = 0;
  const auto check = [this](const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), this);
    c->setObjectName(name);
    connect(c, &QCheckBox::toggled, this, [this] { EnableDisableEditFields(); });
    return c;
  };
  const auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  const auto combo = [this](const char* name, std::initializer_list<const char*> items) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    for (const char* i : items) c->addItem(QString::fromUtf8(i));
    // Connected after the items are in: the first addItem moves the index from -1 to 0 and would
    // otherwise already emit the signal.
    connect(c, &QComboBox::currentIndexChanged, this, [this] { EnableDisableEditFields(); });
    return c;
  };
  const auto scaling = [&](const char* name) { return combo(name, {"Model", "Prototype"}); };

  CheckBoxProjectTitle = check("CheckBoxProjectTitle", "Project title");
  EditProjectTitle = edit("EditProjectTitle");
  g->addWidget(CheckBoxProjectTitle, row, 0);
  g->addWidget(EditProjectTitle, row++, 1, 1, 2);
  CheckBoxTestDescription = check("CheckBoxTestDescription", "Test description");
  EditTestDescription = edit("EditTestDescription");
  g->addWidget(CheckBoxTestDescription, row, 0);
  g->addWidget(EditTestDescription, row++, 1, 1, 2);
  CheckBoxSpectrum = check("CheckBoxSpectrum", "Spectrum");
  // The index is what the description stores as Spectrum, and EnableDisableEditFields and
  // ButtonOKClick test it by number, for instance 3 for JONSWAP, 10 for Gaussian Swell and 11 for
  // Top-Hat. A new entry has to go at the end, or it shifts these.
  ComboBoxSpectrum =
      combo("ComboBoxSpectrum",
            {"Regular Waves", "Solitary Waves", "Pierson-Moskowitz", "JONSWAP", "TMA", "FRF",
             "Bretschneider", "Bretschneider-Mitsuyasi", "Modified Bretschneider-Mitsuyasi",
             "Generalized  \xCE\x93", "Gaussian Swell", "Top-Hat", "Torsethaugen-Haver",
             "Ochi-Hubble 1P", "Ochi-Hubble 2P", "Custom Spectrum", "Custom Time Series"});
  g->addWidget(CheckBoxSpectrum, row, 0);
  g->addWidget(ComboBoxSpectrum, row++, 1, 1, 2);
  CheckBoxGamma = check("CheckBoxGamma", "Peak enhancement factor");
  EditGamma = edit("EditGamma");
  g->addWidget(CheckBoxGamma, row, 0);
  g->addWidget(EditGamma, row++, 1);
  CheckBoxWaveHeight = check("CheckBoxWaveHeight", "Wave height [m]");
  EditWaveHeight = edit("EditWaveHeight");
  ComboBoxWaveHeightScaling = scaling("ComboBoxWaveHeightScaling");
  g->addWidget(CheckBoxWaveHeight, row, 0);
  g->addWidget(EditWaveHeight, row, 1);
  g->addWidget(ComboBoxWaveHeightScaling, row++, 2);
  CheckBoxWavePeriod = check("CheckBoxWavePeriod", "Wave period [s]");
  EditWavePeriod = edit("EditWavePeriod");
  ComboBoxWavePeriodScaling = scaling("ComboBoxWavePeriodScaling");
  g->addWidget(CheckBoxWavePeriod, row, 0);
  g->addWidget(EditWavePeriod, row, 1);
  g->addWidget(ComboBoxWavePeriodScaling, row++, 2);
  CheckBoxDirection = check("CheckBoxDirection", "Wave direction [deg.]");
  EditDirection = edit("EditDirection");
  g->addWidget(CheckBoxDirection, row, 0);
  g->addWidget(EditDirection, row++, 1);
  CheckBoxSpreading = check("CheckBoxSpreading", "Spreading distribution");
  // The stored SpreadingDist is this index. Index 0, None, switches the spreading parameter off,
  // and the 5 in the clamps of Fill and ImportFile is the last index here, so it has to follow a
  // change in the number of entries.
  ComboBoxSpreadingDist =
      combo("ComboBoxSpreadingDist",
            {"None", "Normal circular (freq. ind.)", "Cosine 2s (freq. ind.)",
             "Cosine 2s (freq. dep.)", "User defined (freq. ind.)", "User defined (freq. dep.)"});
  g->addWidget(CheckBoxSpreading, row, 0);
  g->addWidget(ComboBoxSpreadingDist, row++, 1, 1, 2);
  LabelSpreading = new QLabel("Spreading parameter:", this);
  LabelSpreading->setObjectName("LabelSpreading");
  EditSpreading = edit("EditSpreading");
  g->addWidget(LabelSpreading, row, 0);
  g->addWidget(EditSpreading, row++, 1);
  CheckBoxWaterDepth = check("CheckBoxWaterDepth", "Water depth at paddle [m]");
  EditWaterDepth = edit("EditWaterDepth");
  ComboBoxWaterDepthScaling = scaling("ComboBoxWaterDepthScaling");
  g->addWidget(CheckBoxWaterDepth, row, 0);
  g->addWidget(EditWaterDepth, row, 1);
  g->addWidget(ComboBoxWaterDepthScaling, row++, 2);
  CheckBoxWaterDepthRef = check("CheckBoxWaterDepthRef", "Water depth at reference [m]");
  EditWaterDepthRef = edit("EditWaterDepthRef");
  ComboBoxWaterDepthRefScaling = scaling("ComboBoxWaterDepthRefScaling");
  g->addWidget(CheckBoxWaterDepthRef, row, 0);
  g->addWidget(EditWaterDepthRef, row, 1);
  g->addWidget(ComboBoxWaterDepthRefScaling, row++, 2);
  CheckBoxWAF = check("CheckBoxWAF", "Wave amplification factor (WAF)");
  EditWAF = edit("EditWAF");
  CheckBoxWAFFile = check("CheckBoxWAFFile", "Use additionally wave amplification file");
  g->addWidget(CheckBoxWAF, row, 0);
  g->addWidget(EditWAF, row, 1);
  g->addWidget(CheckBoxWAFFile, row++, 2);
  CheckBoxModelScale = check("CheckBoxModelScale", "Model scale:");
  EditModelScale = edit("EditModelScale");
  g->addWidget(CheckBoxModelScale, row, 0);
  g->addWidget(EditModelScale, row++, 1);

  auto* buttons = new QHBoxLayout;
  ButtonImport = new QPushButton("Import Sorvex Test Description File", this);
  ButtonImport->setObjectName("ButtonImport");
  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setObjectName("ButtonOK");
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  buttons->addWidget(ButtonImport);
  buttons->addStretch();
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  top->addLayout(buttons);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ButtonImport, &QPushButton::clicked, this, [this] { ButtonImportClick(); });
  filling_ = false;
}

// Fill leaves the refresh out while the window is hidden, so it is made up for here. ReadBack
// relies on the caption that this refresh sets, so a filled form is shown before it is read back.
void TFormEditTestDescription::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  EnableDisableEditFields();
}

// Recomputes the states from the checkboxes and lists alone, so repeated calls give the same
// result. It must not run on half-loaded controls: Fill checks the shape box before it selects the
// spectrum, and a refresh in between, with the list still at Regular Waves, would clear the box
// again.
void TFormEditTestDescription::EnableDisableEditFields() {
  if (filling_) return;
  EditProjectTitle->setEnabled(CheckBoxProjectTitle->isChecked());
  EditTestDescription->setEnabled(CheckBoxTestDescription->isChecked());
  ComboBoxSpectrum->setEnabled(CheckBoxSpectrum->isChecked());
  const int sp = ComboBoxSpectrum->currentIndex();
  const bool spectrum = CheckBoxSpectrum->isChecked();
  // The spectra with a shape number to type, from JONSWAP at 3 to Ochi-Hubble 1P at 13. For
  // Pierson-Moskowitz, index 2, the box is greyed and then cleared below.
  const bool shape =
      spectrum && (sp == 3 || sp == 4 || sp == 5 || sp == 9 || sp == 10 || sp == 11 || sp == 13);
  CheckBoxGamma->setEnabled(shape);
  CheckBoxGamma->setText(spectrum && sp == 10   ? "Sigma [Hz]"
                         : spectrum && sp == 11 ? "Bandwidth [Hz]"
                                                : "Peak enhancement factor");
  if (!shape) {
    // Without the blocker setChecked would emit toggled and enter this method a second time from
    // within itself. The blocker ends with the braces, so later clicks are heard again.
    const QSignalBlocker b(CheckBoxGamma);
    CheckBoxGamma->setChecked(false);
  }
  EditGamma->setEnabled(CheckBoxGamma->isChecked());
  EditWaveHeight->setEnabled(CheckBoxWaveHeight->isChecked());
  EditWavePeriod->setEnabled(CheckBoxWavePeriod->isChecked());
  EditDirection->setEnabled(CheckBoxDirection->isChecked());
  ComboBoxSpreadingDist->setEnabled(CheckBoxSpreading->isChecked());
  const bool spreading =
      CheckBoxSpreading->isChecked() && ComboBoxSpreadingDist->currentIndex() != 0;
  EditSpreading->setEnabled(spreading);
  LabelSpreading->setEnabled(spreading);
  EditWaterDepth->setEnabled(CheckBoxWaterDepth->isChecked());
  EditWaterDepthRef->setEnabled(CheckBoxWaterDepthRef->isChecked());
  EditWAF->setEnabled(CheckBoxWAF->isChecked());
  CheckBoxWAFFile->setEnabled(CheckBoxWAF->isChecked());
  if (!CheckBoxWAF->isChecked()) {
    const QSignalBlocker b(CheckBoxWAFFile);
    CheckBoxWAFFile->setChecked(false);
  }
  EditModelScale->setEnabled(CheckBoxModelScale->isChecked());
}

// The checks run in the order of the || chain and stop at the first failure, so one message is
// shown and the form stays open. They go by the enabled states, so EnableDisableEditFields has to
// be up to date. The title and description texts are not checked.
void TFormEditTestDescription::ButtonOKClick() {
  // minIncl tells whether min itself is accepted: a wave height of 0 is refused, a spreading
  // parameter of 0 is taken. Where a check flag is false, the 0 given for that limit is a filler.
  const auto ok = [](QLineEdit* e, bool checkMin, bool minIncl, double min, bool checkMax,
                     double max) {
    if (!e->isEnabled()) return true;
    return ShowEditCheck(
        e, CheckFloatEditText(EditText(e), false, checkMin, checkMax, minIncl, true, min, max));
  };
  const int sp = ComboBoxSpectrum->currentIndex();
  // Sigma and bandwidth may be any number above 0, whereas the other shape parameters start at 1
  // inclusive: 0.02 passes for Gaussian Swell and is refused for JONSWAP.
  const bool swellOrTopHat = CheckBoxSpectrum->isChecked() && (sp == 10 || sp == 11);
  if (!ok(EditWaveHeight, true, false, 0, false, 0) ||
      !ok(EditWavePeriod, true, false, 0, false, 0) ||
      !ok(EditGamma, true, !swellOrTopHat, swellOrTopHat ? 0 : 1, false, 0) ||
      !ok(EditDirection, true, true, -180, true, 180) ||
      !ok(EditSpreading, true, true, 0, false, 0) ||
      !ok(EditWaterDepth, true, false, 0, false, 0) ||
      !ok(EditWaterDepthRef, true, false, 0, false, 0) || !ok(EditWAF, true, true, 0.5, true, 2) ||
      !ok(EditModelScale, true, true, 1, true, 500))
    return;
  // ReadBack divides a prototype value by the model scale, and without a scale it uses 1, which
  // would store the prototype number as if it were a model value. That combination is refused
  // here, with the focus set to the list concerned.
  if (!EditModelScale->isEnabled()) {
    const std::pair<QLineEdit*, QComboBox*> scaled[] = {
        {EditWaveHeight, ComboBoxWaveHeightScaling},
        {EditWavePeriod, ComboBoxWavePeriodScaling},
        {EditWaterDepthRef, ComboBoxWaterDepthRefScaling},
        {EditWaterDepth, ComboBoxWaterDepthScaling}};
    for (const auto& [e, c] : scaled)
      if (e->isEnabled() && c->currentIndex() == 1) {
        c->setFocus();
        UiPrompt().Tell("Prototype scale selected, but Model scale is deactivated",
                        TPromptKind::Error);
        return;
      }
  }
  accept();
}

void TFormEditTestDescription::Fill(const TAcquisitionTestDescription& D) {
  filling_ = true;
  CheckBoxProjectTitle->setChecked(D.IncludeProjectTitle);
  CheckBoxTestDescription->setChecked(D.IncludeTestDescription);
  CheckBoxSpectrum->setChecked(D.IncludeSpectrum);
  CheckBoxGamma->setChecked(D.IncludeGamma || D.IncludeSigmaSwell || D.IncludeTopHatBandwidth);
  CheckBoxWaveHeight->setChecked(D.IncludeWaveHeight);
  CheckBoxWavePeriod->setChecked(D.IncludeWavePeriod);
  CheckBoxDirection->setChecked(D.IncludeDirection);
  CheckBoxSpreading->setChecked(D.IncludeSpreading);
  CheckBoxWaterDepth->setChecked(D.IncludeWaterDepth);
  CheckBoxWaterDepthRef->setChecked(D.IncludeWaterDepthRef);
  CheckBoxWAF->setChecked(D.IncludeWAF);
  // A negative WAF means that the amplification file is used too: -1.2 checks this box and shows
  // 1.2 in the edit, and ReadBack turns the pair into -1.2 again.
  CheckBoxWAFFile->setChecked(D.IncludeWAF && D.WAF < 0);
  CheckBoxModelScale->setChecked(D.IncludeModelScale);
  EditProjectTitle->setText(QString::fromStdString(D.ProjectTitle));
  EditTestDescription->setText(QString::fromStdString(D.TestDescription));
  // The clamp keeps a stored index outside the list from leaving it without a selection: 20
  // becomes 16, the last of 17 entries.
  ComboBoxSpectrum->setCurrentIndex(std::clamp(D.Spectrum, 0, ComboBoxSpectrum->count() - 1));
  ComboBoxSpreadingDist->setCurrentIndex(std::clamp(D.SpreadingDist, 0, 5));
  // Should several shape flags be set, the bandwidth wins over sigma and sigma over gamma.
  double shape = D.Gamma;
  if (D.IncludeSigmaSwell) shape = D.SigmaSwell;
  if (D.IncludeTopHatBandwidth) shape = D.TopHatBandwidth;
  EditGamma->setText(G5(shape));
  EditWaveHeight->setText(G5(D.WaveHeight));
  EditWavePeriod->setText(G5(D.WavePeriod));
  EditDirection->setText(G5(D.Direction));
  EditSpreading->setText(G5(D.Spreading));
  EditWaterDepth->setText(G5(D.WaterDepth));
  EditWaterDepthRef->setText(G5(D.WaterDepthRef));
  EditWAF->setText(G5(std::fabs(D.WAF)));
  EditModelScale->setText(G5(D.ModelScale));
  filling_ = false;
  if (isVisible()) EnableDisableEditFields();
}

// For an item left out, its include flag is cleared and its value stays as it came in. D should
// therefore hold the description that Fill was given, not an empty one.
void TFormEditTestDescription::ReadBack(TAcquisitionTestDescription& D) const {
  D.IncludeProjectTitle = CheckBoxProjectTitle->isChecked();
  D.IncludeTestDescription = CheckBoxTestDescription->isChecked();
  D.IncludeSpectrum = CheckBoxSpectrum->isChecked();
  const std::string caption = CheckBoxGamma->text().toStdString();
  const bool shape = CheckBoxGamma->isChecked();
  D.IncludeGamma = shape && caption == GetCheckboxTitleFromGammaDataType(0);
  D.IncludeSigmaSwell = shape && caption == GetCheckboxTitleFromGammaDataType(1);
  D.IncludeTopHatBandwidth = shape && caption == GetCheckboxTitleFromGammaDataType(2);
  if (D.IncludeGamma) D.Gamma = Value(EditGamma, D.Gamma);
  if (D.IncludeSigmaSwell) D.SigmaSwell = Value(EditGamma, D.SigmaSwell);
  if (D.IncludeTopHatBandwidth) D.TopHatBandwidth = Value(EditGamma, D.TopHatBandwidth);
  D.IncludeWaveHeight = CheckBoxWaveHeight->isChecked();
  D.IncludeWavePeriod = CheckBoxWavePeriod->isChecked();
  D.IncludeDirection = CheckBoxDirection->isChecked();
  D.IncludeSpreading = CheckBoxSpreading->isChecked();
  D.IncludeWaterDepth = CheckBoxWaterDepth->isChecked();
  D.IncludeWaterDepthRef = CheckBoxWaterDepthRef->isChecked();
  D.IncludeWAF = CheckBoxWAF->isChecked();
  D.IncludeModelScale = CheckBoxModelScale->isChecked();
  // Read before the heights, depths and period, since their conversion uses this new scale and not
  // the stored one.
  if (D.IncludeModelScale) D.ModelScale = Value(EditModelScale, D.ModelScale);
  if (D.IncludeProjectTitle) D.ProjectTitle = EditProjectTitle->text().toStdString();
  if (D.IncludeTestDescription) D.TestDescription = EditTestDescription->text().toStdString();
  if (D.IncludeSpectrum) D.Spectrum = ComboBoxSpectrum->currentIndex();
  if (D.IncludeSpreading) D.SpreadingDist = ComboBoxSpreadingDist->currentIndex();
  if (D.IncludeDirection) D.Direction = Value(EditDirection, D.Direction);
  if (D.IncludeSpreading) D.Spreading = Value(EditSpreading, D.Spreading);
  const double scale = D.IncludeModelScale ? D.ModelScale : 1.0;
  // A value marked "Prototype" is stored at model scale; an edit holding no number keeps the
  // stored value as it is.
  const auto model = [scale](double& v, const QLineEdit* e, const QComboBox* c, double power) {
    // At scale 25 a prototype height of 2.5 m is stored as 2.5 / 25 = 0.1 m. At scale 1 both
    // choices would give the same number, so the division is skipped.
    if (const auto typed = Typed(e))
      v = scale > 1 && c->currentIndex() == 1 ? *typed / std::pow(scale, power) : *typed;
  };
  if (D.IncludeWaveHeight) model(D.WaveHeight, EditWaveHeight, ComboBoxWaveHeightScaling, 1.0);
  if (D.IncludeWaterDepthRef)
    model(D.WaterDepthRef, EditWaterDepthRef, ComboBoxWaterDepthRefScaling, 1.0);
  if (D.IncludeWaterDepth) model(D.WaterDepth, EditWaterDepth, ComboBoxWaterDepthScaling, 1.0);
  // Under Froude scaling time goes with the square root of length, hence the power 0.5: at scale
  // 25 a prototype period of 10 s becomes 10 / 5 = 2 s.
  if (D.IncludeWavePeriod) model(D.WavePeriod, EditWavePeriod, ComboBoxWavePeriodScaling, 0.5);
  if (D.IncludeWAF) {
    // The fallback drops the sign of the stored value because the next line puts it back from the
    // checkbox; with -1.2 stored and the box checked, a second minus would otherwise give +1.2.
    const double waf = Value(EditWAF, std::fabs(D.WAF));
    D.WAF = CheckBoxWAFFile->isChecked() ? -waf : waf;
  }
}

// An unset ChooseFile, an empty name from it and a file that does not exist all end the import
// without a message. The error_code form of exists reports trouble as false instead of throwing.
void TFormEditTestDescription::ButtonImportClick() {
  const std::string file = ChooseFile ? ChooseFile() : std::string();
  if (file.empty()) return;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  ImportFile(file);
}

// The block is read completely before a control is touched, so a failing file leaves the form as
// it was. Afterwards an item missing from the file is unchecked, but its old text stays in the
// edit.
void TFormEditTestDescription::ImportFile(const std::string& FileName) {
  TTestDescriptionBlock b;
  try {
    TAsciiLineReader reader(FileName);
    ReadTestDescriptionBlock(reader, b);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    return;
  }
  filling_ = true;
  CheckBoxProjectTitle->setChecked(b.ProjectTitleFound);
  CheckBoxTestDescription->setChecked(b.TestDescriptionFound);
  CheckBoxSpectrum->setChecked(b.SpectrumFound);
  CheckBoxGamma->setChecked(b.GammaFound);
  CheckBoxWaveHeight->setChecked(b.WaveHeightFound);
  CheckBoxWavePeriod->setChecked(b.WavePeriodFound);
  CheckBoxDirection->setChecked(b.DirectionFound);
  CheckBoxSpreading->setChecked(b.SpreadingFound);
  CheckBoxWaterDepth->setChecked(b.WaterDepthFound);
  CheckBoxWaterDepthRef->setChecked(b.WaterDepthRefFound);
  CheckBoxWAF->setChecked(b.WAFFound);
  CheckBoxModelScale->setChecked(b.ModelScaleFound);
  if (b.ProjectTitleFound) EditProjectTitle->setText(QString::fromStdString(b.ProjectTitle));
  if (b.TestDescriptionFound)
    EditTestDescription->setText(QString::fromStdString(b.TestDescription));
  if (b.SpectrumFound)
    ComboBoxSpectrum->setCurrentIndex(std::clamp(b.Spectrum, 0, ComboBoxSpectrum->count() - 1));
  if (b.GammaFound) {
    EditGamma->setText(QString::fromStdString(FloatToStrGeneral(b.Gamma)));
    CheckBoxGamma->setText(
        QString::fromStdString(GetCheckboxTitleFromGammaDataType(b.GammaDataType)));
  }
  // Values from the file count as model values. Resetting the list matters: with Prototype left
  // over from earlier input, ReadBack would divide the imported number by the scale.
  const auto model = [](QLineEdit* e, QComboBox* c, double v) {
    e->setText(QString::fromStdString(FloatToStrGeneral(v)));
    c->setCurrentIndex(0);
  };
  if (b.WaveHeightFound) model(EditWaveHeight, ComboBoxWaveHeightScaling, b.WaveHeight);
  if (b.WavePeriodFound) model(EditWavePeriod, ComboBoxWavePeriodScaling, b.WavePeriod);
  if (b.WaterDepthFound) model(EditWaterDepth, ComboBoxWaterDepthScaling, b.WaterDepth);
  if (b.WaterDepthRefFound) model(EditWaterDepthRef, ComboBoxWaterDepthRefScaling, b.WaterDepthRef);
  if (b.DirectionFound)
    EditDirection->setText(QString::fromStdString(FloatToStrGeneral(b.Direction)));
  if (b.SpreadingFound) {
    ComboBoxSpreadingDist->setCurrentIndex(std::clamp(b.SpreadingDist, 0, 5));
    EditSpreading->setText(QString::fromStdString(FloatToStrGeneral(b.Spreading)));
  }
  if (b.WAFFound) {
    EditWAF->setText(QString::fromStdString(FloatToStrGeneral(std::fabs(b.WAF))));
    CheckBoxWAFFile->setChecked(b.WAF < 0);
  }
  if (b.ModelScaleFound)
    EditModelScale->setText(QString::fromStdString(FloatToStrGeneral(b.LengthScale)));
  filling_ = false;
  // Runs whether or not the window is visible. It can take back part of the import: the shape box
  // is cleared unless the spectrum is checked too and is one with a shape parameter.
  EnableDisableEditFields();
}
