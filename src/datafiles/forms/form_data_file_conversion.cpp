#include "datafiles/forms/form_data_file_conversion.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "datafiles/conversion_inputs.h"
#include "datafiles/file_list.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/form_kvx_dtx_info.h"
#include "types/main_settings.h"
#include "ui/forms/ui_prompt.h"

namespace {

std::string UpperExt(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t sep = name.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

TFormDataFileConversion::TFormDataFileConversion(QWidget* parent) : QWidget(parent) {
  setObjectName("FormDataFileConversion");
  setWindowTitle("Data File Conversion - Noname");

  MenuBar = new QMenuBar(this);
  Run1 = MenuBar->addMenu("&Calculation");
  MainMenuStartCalculation = Run1->addAction("&Start Conversion");
  MainMenuStartCalculation->setShortcut(QKeySequence(Qt::Key_F5));
  MainMenuStartCalculation->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(MainMenuStartCalculation);
  connect(MainMenuStartCalculation, &QAction::triggered, this,
          &TFormDataFileConversion::ButtonStartConversionClick);

  ComboBoxParameterToConvert = new QComboBox(this);
  ComboBoxParameterToConvert->setObjectName("ComboBoxParameterToConvert");
  ComboBoxParameterToConvert->addItem("Data File Format");
  ComboBoxDataFileFormatOut = new QComboBox(this);
  ComboBoxDataFileFormatOut->setObjectName("ComboBoxDataFileFormatOut");
  ComboBoxDataFileFormatOut->addItems(
      {"ASCII", "Compressed ASCII", "KVX Data File (Binaer)", "Compressed KVX Data File"});
  EditDataFiles = new QLineEdit(this);
  EditDataFiles->setObjectName("EditDataFiles");
  EditDataFiles->setToolTip(DisplayText(
      "Directory and name of data file (right click for recent files). For multiple file "
      "selection click the Browse button."));
  EditDataFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenuRecentFiles = new QMenu(this);
  connect(EditDataFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    PopupMenuRecentFilesPopup();
    PopupMenuRecentFiles->popup(EditDataFiles->mapToGlobal(p));
  });
  connect(EditDataFiles, &QLineEdit::editingFinished, this,
          &TFormDataFileConversion::EditDataFilesExit);
  ButtonBrowseFiles = new QPushButton("Browse", this);
  ButtonBrowseFiles->setObjectName("ButtonBrowseFiles");
  ButtonBrowseFiles->setToolTip("Browse for files (allows multiple file selection)");
  connect(ButtonBrowseFiles, &QPushButton::clicked, this,
          &TFormDataFileConversion::ButtonBrowseFilesClick);
  EditOutputFolder = new QLineEdit(this);
  EditOutputFolder->setObjectName("EditOutputFolder");
  EditOutputFolder->setToolTip("Directory of output files.");
  ButtonBrowseDir = new QPushButton("Browse", this);
  ButtonBrowseDir->setObjectName("ButtonBrowseDir");
  ButtonBrowseDir->setToolTip("Browse for directory");
  connect(ButtonBrowseDir, &QPushButton::clicked, this,
          &TFormDataFileConversion::ButtonBrowseDirClick);
  ButtonStartConversion = new QPushButton("Start Conversion", this);
  ButtonStartConversion->setObjectName("ButtonStartConversion");
  ButtonStartConversion->setFocusPolicy(Qt::StrongFocus);
  connect(ButtonStartConversion, &QPushButton::clicked, this,
          &TFormDataFileConversion::ButtonStartConversionClick);
  LabelStatusBar1 = new QLabel(kStandingStatus, this);
  LabelStatusBar1->setObjectName("LabelStatusBar1");
  LabelStatusBar3 = new QLabel("Total Progress", this);
  LabelStatusBar3->setObjectName("LabelStatusBar3");
  ProgressBarTotal = new QProgressBar(this);
  ProgressBarTotal->setObjectName("ProgressBarTotal");
  ProgressBarTotal->setRange(0, 100);
  LabelStatusBar3->hide();
  ProgressBarTotal->hide();

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Change", this), 0, 0);
  grid->addWidget(ComboBoxParameterToConvert, 0, 1);
  grid->addWidget(new QLabel("To", this), 0, 2);
  grid->addWidget(ComboBoxDataFileFormatOut, 0, 3);
  grid->addWidget(new QLabel("Input Data Files", this), 1, 0);
  grid->addWidget(EditDataFiles, 1, 1, 1, 3);
  grid->addWidget(ButtonBrowseFiles, 1, 4);
  grid->addWidget(new QLabel("Output Folder ", this), 2, 0);
  grid->addWidget(EditOutputFolder, 2, 1, 1, 3);
  grid->addWidget(ButtonBrowseDir, 2, 4);
  grid->addWidget(ButtonStartConversion, 3, 4);
  auto* status = new QHBoxLayout;
  status->addWidget(LabelStatusBar1, 1);
  status->addWidget(LabelStatusBar3);
  status->addWidget(ProgressBarTotal);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(MenuBar);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(status);

  ProjectState.ProjectVersion = 0.0;
  ProjectState.CloseWithoutSave = false;
  resize(640, 220);
}

void TFormDataFileConversion::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    if (RequestClose) {
      RequestClose();
    } else {
      close();
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFormDataFileConversion::SetDefaultOutputFolder(const std::string& FirstFile) {
  if (!EditOutputFolder->text().isEmpty()) return;
  EditOutputFolder->setText(QString::fromStdString(DefaultOutputFolder(FirstFile)));
}

void TFormDataFileConversion::ButtonBrowseFilesClick() {
  const TMainSettings& s = MainSettings();
  const QStringList files =
      HostChooseFiles(this, "Open", QString::fromStdString(s.DefaultDataFilesDir),
                      QtFileDialogFilter(DataFileOpenDialogFilter(s.UsedFileMask, s.AllFileMask)));
  if (files.isEmpty()) return;
  HostSetDefaultDataFilesDir(FolderWithSeparator(files.front().toStdString()));
  State.FileNames.clear();
  for (const QString& f : files) State.FileNames.push_back(f.toStdString());
  DialogFileName = State.FileNames.front();
  NoDataFiles = static_cast<std::int32_t>(State.FileNames.size());
  SetDefaultOutputFolder(DialogFileName);
  FindFileFormat();
}

void TFormDataFileConversion::EditDataFilesExit() {
  const std::string text = EditDataFiles->text().toStdString();
  if (text.find(" files selected") != std::string::npos) return;
  if (text.empty()) {
    State.FileNames.clear();
    NoDataFiles = 0;
    SizeConversionVectors(State);
    return;
  }
  if (NoDataFiles == 1 && text == DialogFileName) return;  // unchanged
  State.FileNames = {text};
  DialogFileName = text;
  NoDataFiles = 1;
  SetDefaultOutputFolder(text);
  FindFileFormat();
}

void TFormDataFileConversion::PopupMenuRecentFilesPopup() {
  PopupMenuRecentFiles->clear();
  for (const std::string& name : HostRecentDataFiles()) {
    QAction* item = PopupMenuRecentFiles->addAction(QString::fromStdString(name));
    connect(item, &QAction::triggered, this, [this, name] { RecentFileClick(name); });
  }
}

void TFormDataFileConversion::RecentFileClick(const std::string& Caption) {
  EditDataFiles->setText(QString::fromStdString(Caption));
  EditDataFilesExit();
}

void TFormDataFileConversion::ButtonBrowseDirClick() {
  auto* browse = new TFormBrowseDir(QApplication::activeWindow());
  if (!browse->ShellTreeView->SelectFolder(EditOutputFolder->text().toStdString())) {
    browse->ShellTreeView->SelectFolder(MainSettings().DefaultDataFilesDir);
  }
  connect(browse->ButtonOK, &QPushButton::clicked, this, [this, browse] {
    EditOutputFolder->setText(QString::fromStdString(browse->ShellTreeView->SelectedFolder()));
    browse->close();
  });
  browse->exec();
}

void TFormDataFileConversion::FindFileFormat() {
  const auto describe = [](const std::string& name, TDataFileTestParameters& P,
                           std::int32_t& gammaType) {
    HostDescribeFile(name, P, gammaType);
    return !P.FormatDataFile.empty() && P.TotalChanNo > 0;
  };
  if (DialogFileName.empty() && !State.FileNames.empty()) DialogFileName = State.FileNames.front();
  const TFindInputsResult result =
      FindConversionInputs(State, MainSettings(), UiPrompt(), HostAddRecentFile, describe);
  if (result == TFindInputsResult::Unsupported) {
    EditDataFiles->clear();
    DialogFileName.clear();
    EditDataFiles->setFocus();
    return;
  }
  EditDataFiles->setText(QString::fromStdString(InputEditText(State, DialogFileName)));
  State.EditDataFilesText = EditDataFiles->text().toStdString();
  ShowKVXDTXInfoIfNeeded(State.FormatDataFile);
}

void TFormDataFileConversion::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  if (Files.empty()) return;
  const std::string ext = UpperExt(Files.front());
  ComboBoxDataFileFormatOut->setCurrentIndex(ext == ".KVX" || ext == ".DTX" ? 0 : 1);
  State.FileNames.assign(Files.begin(), Files.end());
  DialogFileName = Files.front();
  NoDataFiles = static_cast<std::int32_t>(Files.size());
  SetDefaultOutputFolder(DialogFileName);
  FindFileFormat();
}

bool TFormDataFileConversion::TakeFocusToStart() {
  if (!ButtonStartConversion->isEnabled()) return false;
  QWidget* before = QApplication::focusWidget();
  if (before == EditDataFiles && EditDataFiles->isModified()) EditDataFilesExit();
  ButtonStartConversion->setFocus();
  // Without a window system the focus may not move; the exit handlers above have run.
  return true;
}

void TFormDataFileConversion::StateFromControls() {
  State.ParameterToConvertIndex = ComboBoxParameterToConvert->currentIndex();
  State.DataFileFormatOutIndex = ComboBoxDataFileFormatOut->currentIndex();
  State.EditDataFilesText = EditDataFiles->text().toStdString();
  State.EditOutputFolderText = EditOutputFolder->text().toStdString();
  SizeConversionVectors(State);
}

void TFormDataFileConversion::ControlsFromState() {
  ComboBoxParameterToConvert->setCurrentIndex(std::max(0, State.ParameterToConvertIndex));
  if (State.DataFileFormatOutIndex >= 0 && State.DataFileFormatOutIndex < 4) {
    ComboBoxDataFileFormatOut->setCurrentIndex(State.DataFileFormatOutIndex);
  }
  EditDataFiles->setText(QString::fromStdString(State.EditDataFilesText));
  EditDataFiles->setModified(false);
  EditOutputFolder->setText(QString::fromStdString(State.EditOutputFolderText));
  DialogFileName = State.FileNames.empty() ? std::string() : State.FileNames.front();
}

void TFormDataFileConversion::ButtonStartConversionClick() {
  if (!TakeFocusToStart()) return;
  StateFromControls();
  MainMenuStartCalculation->setShortcut(QKeySequence());
  MainMenuStartCalculation->setEnabled(false);
  ButtonStartConversion->setEnabled(false);
  LabelStatusBar1->setText(kStandingStatus);
  if (NoDataFiles > 1) {
    LabelStatusBar3->show();
    ProgressBarTotal->show();
    ProgressBarTotal->setValue(0);
  }
  TConversionCallbacks callbacks;
  callbacks.Status = [this](const std::string& text) {
    LabelStatusBar1->setText(QString::fromStdString(text));
    LabelStatusBar1->repaint();
  };
  callbacks.TotalProgress = [this](std::int32_t p) {
    ProgressBarTotal->setValue(p);
    ProgressBarTotal->repaint();
  };
  LastRun = RunDataFileConversion(
      State, static_cast<TConversionOutput>(std::max(0, ComboBoxDataFileFormatOut->currentIndex())),
      EditOutputFolder->text().toStdString(), MainSettings(), UiPrompt(), callbacks);
  LabelStatusBar1->setText(QString::fromStdString(ConversionEndStatus(LastRun)));
  LabelStatusBar1->repaint();
  MainMenuStartCalculation->setShortcut(QKeySequence(Qt::Key_F5));
  MainMenuStartCalculation->setEnabled(true);
  ButtonStartConversion->setEnabled(true);
}

bool TFormDataFileConversion::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!TakeFocusToStart()) return false;
  StateFromControls();
  return SaveDataFileConversionProject(FileName, Format, State, ProjectState, UiPrompt());
}

void TFormDataFileConversion::OpenProject(const std::string& FileName, std::int32_t Format) {
  TOpenProjectResult result = TOpenProjectResult::Failed;
  try {
    result = OpenDataFileConversionProject(FileName, Format, State, ProjectState, UiPrompt());
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    ProjectState.CloseWithoutSave = true;
  }
  SizeConversionVectors(State);
  if (result == TOpenProjectResult::Failed) {
    ProjectState.CloseWithoutSave = true;
    if (RequestClose) {
      RequestClose();
    } else {
      close();
    }
    return;
  }
  ControlsFromState();
}
