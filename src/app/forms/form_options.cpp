/*
 * Builds the options dialog in code and moves values between its widgets and the main window's
 * settings. The constructor creates five tab pages, connects the signals and ends with FormShow,
 * which copies the current settings into the widgets. OK takes the way back: Fields takes a
 * snapshot, CheckOptionFields judges it, and only an accepted snapshot is written to
 * FMain->Settings and passed on to the core settings. Two actions do not wait for OK: loading a
 * user logo writes its file at once, and registering file types stores the association mask at
 * once. The association list is derived from the filter list, so the filter list has to be filled
 * first.
 */
#include "app/forms/form_options.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/forms/form_main.h"
#include "app/main_services.h"
#include "presentation/report_rules.h"
#include "types/atomic_file.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/ui_prompt.h"

// Neither the constructor nor the destructor touches this pointer, so creating or deleting a
// dialog leaves it as it was.
TFormOptions* FormOptions = nullptr;

namespace {
// Replaces the whole content of the list, so ticks the user has set are lost unless the caller
// passes them in again.
void FillList(QTreeWidget* list, const std::vector<std::pair<std::string, bool>>& items) {
  list->clear();
  for (const auto& [caption, ticked] : items) {
    auto* item = new QTreeWidgetItem(list, {Q(caption)});
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    // Qt draws a check box only once a check state has been set, so unticked items need the
    // explicit Unchecked too.
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
  }
}

// The reverse of FillList: reads captions and ticks back in row order. The widget itself is the
// only store of unsaved filter edits, so callers read it afresh each time.
std::vector<std::pair<std::string, bool>> ListItems(const QTreeWidget* list) {
  std::vector<std::pair<std::string, bool>> items;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    items.emplace_back(list->topLevelItem(i)->text(0).toStdString(),
                       list->topLevelItem(i)->checkState(0) == Qt::Checked);
  return items;
}

QTreeWidget* MakeList(QWidget* parent, const char* name, const QString& column) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setColumnCount(1);
  list->setHeaderLabels({column});
  list->setRootIsDecorated(false);
  return list;
}
}  // namespace

TFormAddFilter::TFormAddFilter(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Add Filter...");
  AddHelpKey(this, "options.html#formats");
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Filter to add:", this));
  EditFilter = new QLineEdit("*.", this);
  layout->addWidget(EditFilter);
  auto* row = new QHBoxLayout;
  ButtonOK = new QPushButton("OK", this);
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonOK->setDefault(true);
  row->addStretch(1);
  row->addWidget(ButtonOK);
  row->addWidget(ButtonCancel);
  layout->addLayout(row);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// main must not be null even when a parent is given, because FormShow reads its settings before
// the constructor returns. The pointer is kept, not owned, and has to outlive the dialog.
TFormOptions::TFormOptions(TFormMain* main, QWidget* parent)
    : QDialog(parent ? parent : main), FMain(main) {
  setObjectName("FormOptions");
  setWindowTitle("Options");
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  layout->addWidget(PageControl1);

  // Page 1: report headers.
  auto* page1 = new QWidget;
  auto* group = new QGroupBox("Report Headers", page1);
  auto* form1 = new QFormLayout(group);
  EditReportHeader1 = new QLineEdit(group);
  EditReportHeader2 = new QLineEdit(group);
  ComboBoxLogo = new QComboBox(group);
  ComboBoxLogo->addItems({"Default", "User Defined"});
  ImageReportLogo = new QLabel(group);
  ImageReportLogo->setScaledContents(true);
  ImageReportLogo->setMinimumSize(160, 60);
  ButtonLoadUserDefinedLogo = new QPushButton("Load User Defined Logo", group);
  form1->addRow("Title Line No. 1", EditReportHeader1);
  form1->addRow("Title Line No. 2", EditReportHeader2);
  form1->addRow("Logo", ComboBoxLogo);
  form1->addRow(ImageReportLogo);
  form1->addRow(ButtonLoadUserDefinedLogo);
  (new QVBoxLayout(page1))->addWidget(group);
  PageControl1->addTab(page1, "Report");

  // Page 2: layout.
  auto* page2 = new QWidget;
  auto* form2 = new QFormLayout(page2);
  CheckBoxShowRecentOpenedFiles = new QCheckBox("Show Recent Opened Files:", page2);
  SpinEditShowRecentOpenedFiles = new QSpinBox(page2);
  // The spin box clamps whatever it is given to 0..9, so a stored 12 would show as 9. Zero stands
  // for the list being switched off.
  SpinEditShowRecentOpenedFiles->setRange(0, 9);
  auto* recent = new QHBoxLayout;
  recent->addWidget(SpinEditShowRecentOpenedFiles);
  recent->addWidget(new QLabel("files", page2));
  form2->addRow(CheckBoxShowRecentOpenedFiles, recent);
  ComboBoxCalcBarAutoHide = new QComboBox(page2);
  ComboBoxCalcBarAutoHide->addItems({"Always Show", "Auto Hide Text", "Auto Hide Text and Icons"});
  form2->addRow("Calculation Toolbar", ComboBoxCalcBarAutoHide);
  ComboBoxSpectraPlotMode = new QComboBox(page2);
  ComboBoxSpectraPlotMode->addItems(
      {"Area Plot - Piecewise Constant", "Area Plot - Piecewise Linear", "Line Plot", "Points"});
  form2->addRow("Spectra Plot Mode:", ComboBoxSpectraPlotMode);
  PageControl1->addTab(page2, "Layout");

  // Page 3: file formats.
  auto* page3 = new QWidget;
  auto* v3 = new QVBoxLayout(page3);
  auto* form3 = new QFormLayout;
  ComboBoxKVXFormat = new QComboBox(page3);
  ComboBoxKVXFormat->addItems(
      {"Calibration Coefficients in Physical units per Volt",
       "Calibration Coefficients in Physical units per ticks (SmallInt)",
       "Calibration Coefficients in Physical units per 1000 ticks (1000 SmallInts)"});
  // The number fields need the tab page itself as parent: ButtonOKClick hands parentWidget() to
  // setCurrentWidget, which would not find a group box among the tabs.
  EditFileFormatsMaxHeadLines = new QLineEdit(page3);
  EditFileFormatsMaxFooterSize = new QLineEdit(page3);
  EditFileFormatsMaxFooterSize->setToolTip("Maximum size of the footer in Bytes");
  form3->addRow("Binary DTX/KVX Format: ", ComboBoxKVXFormat);
  form3->addRow("ASCII Max Headlines", EditFileFormatsMaxHeadLines);
  form3->addRow("ASCII Max Footer Size", EditFileFormatsMaxFooterSize);
  v3->addLayout(form3);
  auto* filterGroup = new QGroupBox("Data File Filter", page3);
  auto* vf = new QVBoxLayout(filterGroup);
  ListViewFilter = MakeList(filterGroup, "ListViewFilter", "Filter");
  ButtonAdd = new QPushButton("Add File Extension", filterGroup);
  vf->addWidget(ListViewFilter);
  vf->addWidget(ButtonAdd);
  v3->addWidget(filterGroup);
  PageControl1->addTab(page3, "File Formats");

  // Page 4: file associations.
  auto* page4 = new QWidget;
  auto* v4 = new QVBoxLayout(page4);
  v4->addWidget(new QLabel("Associate the Following File Types with Marelog:", page4));
  v4->addWidget(
      new QLabel("If the type is not already in the list add them on the previous File "
                 "Formats page",
                 page4));
  ListViewFileAssociations = MakeList(page4, "ListViewFileAssociations", "File Type");
  ButtonRegister = new QPushButton("Register Selected File Types", page4);
  v4->addWidget(ListViewFileAssociations);
  v4->addWidget(ButtonRegister);
  PageControl1->addTab(page4, "File Associations");

  // Page 5: constants.
  auto* page5 = new QWidget;
  auto* form5 = new QHBoxLayout(page5);
  EditConstants_GravityAcc = new QLineEdit(page5);
  form5->addWidget(new QLabel("Gravity acceleration (g):", page5));
  form5->addWidget(EditConstants_GravityAcc);
  form5->addWidget(new QLabel("m/s\u00b2", page5));
  PageControl1->addTab(page5, "Constants");

  auto* buttons = new QHBoxLayout;
  ButtonOK = new QPushButton("OK", this);
  ButtonCancel = new QPushButton("Cancel", this);
  buttons->addStretch(1);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);

  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  // activated fires only on a choice by the user, not on setCurrentIndex. Code that sets the index
  // therefore calls ComboBoxLogoChange itself, and the fallback inside that method does not call
  // it again.
  connect(ComboBoxLogo, &QComboBox::activated, this, [this] { ComboBoxLogoChange(); });
  connect(ButtonLoadUserDefinedLogo, &QPushButton::clicked, this,
          &TFormOptions::ButtonLoadUserDefinedLogoClick);
  connect(SpinEditShowRecentOpenedFiles, &QSpinBox::valueChanged, this,
          [this](int value) { CheckBoxShowRecentOpenedFiles->setChecked(value != 0); });
  // Ticking the box proposes 4 files and unticking it sets 0. The exchange between the two widgets
  // ends by itself because each emits its signal only when its value really changes.
  connect(CheckBoxShowRecentOpenedFiles, &QCheckBox::toggled, this,
          [this](bool on) { SpinEditShowRecentOpenedFiles->setValue(on ? 4 : 0); });
  connect(ButtonAdd, &QPushButton::clicked, this, &TFormOptions::ButtonAddClick);
  connect(ButtonRegister, &QPushButton::clicked, this, &TFormOptions::ButtonRegisterClick);
  // Carries filters added on the File Formats page over to the associations page. It is connected
  // after all pages exist because the first addTab already emits currentChanged, when the
  // association list has not been created yet.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { RebuildAssociationList(); });
  connect(EditConstants_GravityAcc, &QLineEdit::editingFinished, this, [this] {
    ValidateFloatEdit(EditConstants_GravityAcc, false, true, false, false, false, 0.0, 0.0);
  });
  // The lambda captures the pointer by value, so each field keeps its own edit after the loop
  // variable is gone.
  for (QLineEdit* e : {EditFileFormatsMaxHeadLines, EditFileFormatsMaxFooterSize})
    connect(e, &QLineEdit::editingFinished, this,
            [e] { ValidateIntegerEdit(e, false, true, false, true, false, 0, 0); });
  FormShow();
}

// The body runs while the line edits still exist; the QWidget base destructor deletes the child
// widgets only afterwards.
TFormOptions::~TFormOptions() { DetachEditExits(this); }

// Runs once from the constructor. Settings changed later appear in an existing dialog only if this
// is called again, which also discards unsaved edits.
void TFormOptions::FormShow() {
  const TMainWindowSettings& s = FMain->Settings;
  EditConstants_GravityAcc->setText(Q(FloatToStrGeneral(GravityAcc.load())));
  EditReportHeader1->setText(Q(s.ReportHeader1));
  EditReportHeader2->setText(Q(s.ReportHeader2));
  // Any stored number other than 1 is shown as the default logo.
  ComboBoxLogo->setCurrentIndex(s.ReportLogoNo == 1 ? 1 : 0);
  ComboBoxLogoChange();
  {
    // Keeps the stored count. With 7 stored, setValue(7) ticks the box through valueChanged;
    // unblocked, the box would then emit toggled and set the count to 4.
    const QSignalBlocker block(CheckBoxShowRecentOpenedFiles);
    SpinEditShowRecentOpenedFiles->setValue(s.ShowRecentOpenedFiles);
    CheckBoxShowRecentOpenedFiles->setChecked(s.ShowRecentOpenedFiles != 0);
  }
  ComboBoxCalcBarAutoHide->setCurrentIndex(s.CoolBar2AutoHide);
  ComboBoxSpectraPlotMode->setCurrentIndex(s.SpectraPlotMode);
  EditFileFormatsMaxHeadLines->setText(QString::number(s.ASCIIMaxHeadLines));
  EditFileFormatsMaxFooterSize->setText(QString::number(s.ASCIIMaxFooterSizeBytes));
  ComboBoxKVXFormat->setCurrentIndex(s.KVXFormat);
  ListViewFilter->setColumnWidth(0, FMain->ScaleDimension(100));
  FillList(ListViewFilter, FilterListOf(s.AllFileMask, s.UsedFileMask));
  RebuildAssociationList();
}

// Ticks come from the stored mask, not from the list being replaced, so a tick survives a tab
// change only after ButtonRegisterClick has stored it.
void TFormOptions::RebuildAssociationList() {
  ListViewFileAssociations->setColumnWidth(0, FMain->ScaleDimension(100));
  FillList(ListViewFileAssociations,
           AssociationListOf(ListItems(ListViewFilter), FMain->Settings.AssociateFileMask));
}

// Shows the picture for the chosen logo and may correct the choice itself.
void TFormOptions::ComboBoxLogoChange() {
  if (ComboBoxLogo->currentIndex() == 1) {
    QImage user(Q(GetMarelogAppDataDir() + "UserLogo.str"));
    if (!user.isNull()) {
      ImageReportLogo->setPixmap(QPixmap::fromImage(user));
      return;
    }
    // Without a readable user logo the choice returns to Default, so Fields cannot report a user
    // logo that has no picture.
    ComboBoxLogo->setCurrentIndex(0);
  }
  QImage def(Q(FMain->ExeDir + "/DefLogo.str"));
  // If this file cannot be read either, the label keeps the picture it had.
  if (!def.isNull()) ImageReportLogo->setPixmap(QPixmap::fromImage(def));
}

// The picture is stored before OK is pressed, so Cancel does not bring back the former file.
// Closing the file chooser without a file leaves the logo choice alone and only redraws the
// preview.
void TFormOptions::ButtonLoadUserDefinedLogoClick() {
  const QString chosen =
      QFileDialog::getOpenFileName(this, "Load User Defined Logo", {}, "*.bmp (*.bmp *.BMP)");
  if (!chosen.isEmpty()) {
    // Stays false until the image is read, encoded and written; any failure on the way selects the
    // default logo below.
    bool ok = false;
    QImage image(chosen);
    if (!image.isNull()) {
      ImageReportLogo->setPixmap(QPixmap::fromImage(image));
      const QString dir = Q(GetMarelogAppDataDir());
      QDir().mkpath(dir);
      // Made in memory and written through the atomic writer, as every file of the program.
      QByteArray bytes;
      QBuffer buffer(&bytes);
      ok = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "BMP");
      try {
        if (ok)
          WriteFileAtomically(
              (dir + "UserLogo.str").toStdString(),
              std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      } catch (const std::exception&) {
        // A failed write ends here as a return to the default logo, since exceptions must not
        // travel through Qt's event handling.
        ok = false;
      }
    }
    ComboBoxLogo->setCurrentIndex(ok ? 1 : 0);
  }
  // Reads the picture back from the stored file, so the preview shows what was really saved.
  ComboBoxLogoChange();
}

void TFormOptions::ButtonAddClick() {
  TFormAddFilter dialog(this);
  // accept only hides the dialog, so its edit can still be read until the local object goes out of
  // scope.
  if (dialog.exec() == QDialog::Accepted) AddFilter(dialog.EditFilter->text());
}

// The item enters the filter list alone. It reaches the association list at the next tab change
// and the settings with OK.
void TFormOptions::AddFilter(const QString& caption) {
  auto* item = new QTreeWidgetItem(ListViewFilter, {caption});
  item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
  item->setCheckState(0, Qt::Checked);
}

void TFormOptions::ButtonRegisterClick() {
  // Stored before the call because RegisterFileTypes is handed no list. This happens at once and
  // is not undone by Cancel.
  FMain->Settings.AssociateFileMask = TickedCaptions(ListItems(ListViewFileAssociations));
  FMain->RegisterFileTypes();
}

// Changes nothing. The numeric line edits are passed on as raw text, so that CheckOptionFields can
// judge exactly what was typed.
TOptionsFields TFormOptions::Fields() const {
  TOptionsFields f;
  f.GravityText = EditConstants_GravityAcc->text().toStdString();
  f.ReportHeader1 = EditReportHeader1->text().toStdString();
  f.ReportHeader2 = EditReportHeader2->text().toStdString();
  f.ReportLogoIndex = ComboBoxLogo->currentIndex();
  f.ShowRecentOpenedFiles = SpinEditShowRecentOpenedFiles->value();
  f.CalcBarAutoHideIndex = ComboBoxCalcBarAutoHide->currentIndex();
  f.SpectraPlotModeIndex = ComboBoxSpectraPlotMode->currentIndex();
  f.MaxHeadLinesText = EditFileFormatsMaxHeadLines->text().toStdString();
  f.MaxFooterSizeText = EditFileFormatsMaxFooterSize->text().toStdString();
  f.KVXFormatIndex = ComboBoxKVXFormat->currentIndex();
  f.Filters = ListItems(ListViewFilter);
  return f;
}

// The same snapshot is checked and applied, so no value can change between the two steps. On
// refusal the dialog stays open and the settings are untouched.
bool TFormOptions::ButtonOKClick() {
  const TOptionsFields fields = Fields();
  const TMainOptionsCheck check = CheckOptionFields(fields);
  if (!check.Accepted) {
    ShowWarningMessage(check.Message);
    // Maps the name of the refused field to its edit. "ASCIIMaxHeadLines", for example, brings the
    // File Formats page to the front and focuses that edit; a name not listed here gives only the
    // message.
    QLineEdit* edit = check.FieldName == "Gravity"                   ? EditConstants_GravityAcc
                      : check.FieldName == "ASCIIMaxHeadLines"       ? EditFileFormatsMaxHeadLines
                      : check.FieldName == "ASCIIMaxFooterSizeBytes" ? EditFileFormatsMaxFooterSize
                                                                     : nullptr;
    if (edit) {
      // The page comes first, because an edit on a hidden page cannot visibly take the focus.
      PageControl1->setCurrentWidget(edit->parentWidget());
      edit->setFocus();
    }
    return false;
  }
  TMainWindowSettings& s = FMain->Settings;
  // Writes through the reference into FMain->Settings. It has to precede the calls below, which
  // pass the new logo number, toolbar mode and other values on from there.
  ApplyOptionFields(fields, s);
  ApplyToCoreSettings(s, MainSettings());
  ReportLogoSettings().ReportLogoNo = s.ReportLogoNo;
  FMain->LoadMostRecentFilesFromReg();
  FMain->ApplySideBarMode(s.CoolBar2AutoHide);
  accept();
  return true;
}
