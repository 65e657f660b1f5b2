#pragma once
// The Output Rules, Multiple Data Files and Delayed Start pages of the Configure Boards &
// Channels dialog. Each page edits the dialog's working copies it is given by reference and
// nothing else; the dialog hands the copies to the acquisition window on Apply. Leave is the
// page's check when the user leaves it (and on Apply): false with the error text, the focus on
// the control concerned.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/acquisition_records.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidgetItem;
class TFormDataAcqAddOutputRule;
class TSortListView;
struct TDelayedStartView;

class TConfigureOutputRulesPage : public QWidget {
  Q_OBJECT
 public:
  TConfigureOutputRulesPage(TOutputRulePumpCtrlArray& OutputRulesPumpControl,
                            const TBoardArray& Board, const TChannelsArray& Channels,
                            std::int32_t DAQManufacturer, std::function<void()> RowsChanged,
                            QWidget* Parent = nullptr);

  // Rebuilds the list from the rules (row i is rule i) and enables Add and Edit Selected only
  // when there is a board to put a rule on.
  void UpdateCheckListBoxFromOutputRules();
  void ButtonAddOutputRuleClick();
  void ButtonEditSelectedOutputRuleClick();
  void ButtonRemoveSelectedOutputRuleClick();
  void BitBtnMoveUpClick();
  void BitBtnMoveDownClick();
  // Each rule's Enabled := the check mark of its row.
  void ListViewOutputRulesClick();
  bool Leave(QString& Error);

  // Shows the editor modally; tests install their own to drive it.
  std::function<int(TFormDataAcqAddOutputRule&)> ShowEditor;

  TSortListView* ListViewOutputRules;
  QPushButton *ButtonAddOutputRule, *ButtonEditSelectedOutputRule, *ButtonRemoveSelectedOutputRule,
      *BitBtnMoveUp, *BitBtnMoveDown;

 private:
  std::vector<bool> Selection() const;
  void Select(const std::vector<bool>& Selected);
  void OpenEditor(bool Add);

  TOutputRulePumpCtrlArray& rules_;
  const TBoardArray& board_;
  const TChannelsArray& channels_;
  std::function<void()> rowsChanged_;
  bool filling_ = false;
};

// The filter of the data files' save dialog; its default extension is "dat".
inline constexpr const char* kDataFileFilter =
    "Dat-Files (*.dat);;txt-Files (*.txt);;All Files (*)";

class TConfigureDataFilesPage : public QWidget {
  Q_OBJECT
 public:
  // MultipleFiles: the acquisition window's data file format is "ASCII (Multiple Files)"; the
  // page is usable only then.
  TConfigureDataFilesPage(TDynamicVectorString& DataFileNames, TChannelsArray& Channels,
                          bool MultipleFiles, std::function<void()> RowsChanged,
                          QWidget* Parent = nullptr);
  ~TConfigureDataFilesPage() override;

  // Usable only with the "ASCII (Multiple Files)" format; otherwise only a label shows.
  void SetMultipleFiles(bool MultipleFiles);
  // Builds the file rows from DataFileNames and one row per channel with its data-file box.
  // A channel whose file is not in the list is put on the first file, as its box shows.
  void RebuildRows();
  void EditNumberOfFilesChange();
  // The check on leaving the number edit; false when it was refused.
  bool EditNumberOfFilesExit();
  void EditFileNameExit(std::int32_t Row);
  void ButtonFileBrowseClick(std::int32_t Row);
  void ComboBoxDataFileChange(std::int32_t Channel);
  bool Leave(QString& Error);

  // The save dialog of Browse: the chosen file name, empty when cancelled. Tests install their own.
  std::function<QString(QWidget* Parent, const QString& Folder)> ChooseDataFile;

  QLabel* LabelOnlyMultipleFiles;
  QTabWidget* PageControlMultipleDataFiles;
  QLineEdit* EditNumberOfFiles;
  std::vector<QLineEdit*> FileNumberArray, FileNameArray;
  std::vector<QPushButton*> FileBrowseArray;
  std::vector<QLineEdit*> ChannelMultiNoArray, ChannelMultiNameArray;
  std::vector<QComboBox*> ComboBoxDataFileArray;

 private:
  void SetFileRows(std::int32_t N);
  void FillChannelBoxes();

  TDynamicVectorString& names_;
  TChannelsArray& channels_;
  std::function<void()> rowsChanged_;
  QGridLayout *filesGrid_, *channelsGrid_;
  QWidget *filesArea_, *channelsArea_;
};

class TConfigureDelayedStartPage : public QWidget {
  Q_OBJECT
 public:
  TConfigureDelayedStartPage(TDelayedStartConfig& DelayedStartConfig, const TBoardArray& Board,
                             QWidget* Parent = nullptr);
  ~TConfigureDelayedStartPage() override;

  // Sets every control from the configuration (the stored board, element and channel when they
  // are in their lists) and the enabled state of the trigger controls.
  void MoreOptionsStartDelayTrigger();
  void CheckBoxDelayedStartEnabledClick();
  void ComboBoxStartDelayTriggerBoardChange();
  void ComboBoxStartDelayControlMethodChange();
  void ComboBoxStartDelayElementNoChange();
  void ComboBoxStartDelayChannelChange();
  // The range check of the analog start value; true when it was stored.
  bool EditStartDelayAnalogStartValueExit();
  bool Leave(QString& Error);

  QCheckBox *CheckBoxDelayedStartEnabled, *CheckBoxDelayedStartUseOnlyfirstTestBatchMode;
  QGroupBox* GroupBoxStartDelayTriggerConfig;
  QComboBox *ComboBoxStartDelayTriggerBoard, *ComboBoxStartDelayControlMethod,
      *ComboBoxStartDelayElementNo, *ComboBoxStartDelayChannel,
      *ComboBoxStartDelayAnalogTriggerMode, *ComboBoxStartDelayBitValue;
  QLineEdit* EditStartDelayAnalogStartValue;
  QLabel* LabelStartDelayAnalogStartValueVolt;

 private:
  void Show(const TDelayedStartView& View);
  void ShowMethodControls();

  TDelayedStartConfig& config_;
  const TBoardArray& board_;
};
