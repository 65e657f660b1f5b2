#pragma once
// "Data Acquisition - Configure Boards & Channels": the boards, channels, output rules, data file
// names and delayed start of the acquisition window, edited on working copies (TConfigureModel)
// and handed back only by Apply (Save also writes the board settings). Boards and channels are
// rows of controls built from the working copies; each row control's handler addresses the
// working copies by its row index, and every change shows the stored value again, so the rows
// always show what the copies hold.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/configure_model.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

// The help page of the acquisition window and its dialogs.
inline constexpr const char* kAcquisitionHelpPage = "acquisition.html";

class TFormDataAcqConfigureBoardsAndChannels : public QDialog {
  Q_OBJECT
 public:
  // Page indices of PageControl1.
  enum TPage {
    PageBoards = 0,
    PageChannelAssignment = 1,
    PageChannelConfig = 2,
    PageOutputRules = 3,
    PageMultipleDataFiles = 4,
    PageFilters = 5,
    PageDelayedStart = 6
  };

  // The working copies are taken from Window (FormCreate); Apply writes them back into it.
  explicit TFormDataAcqConfigureBoardsAndChannels(TAcquisitionSetup& Window,
                                                  QWidget* Parent = nullptr);
  ~TFormDataAcqConfigureBoardsAndChannels() override;

  TConfigureModel Model;
  // The window's data file format box (1: "ASCII (Multiple Files)"), set before the first fill.
  std::int32_t DataFileFormat = 0;

  // F1: the help page of the acquisition at the page shown.
  void HelpClick();

  // ---- the window's side
  // Redetect Boards: the boards of the manufacturer with their stored settings (unset: the
  // button is disabled).
  std::function<void(std::int32_t Manufacturer, TBoardArray& Board)> DetectBoards;
  // Save: the settings store the board settings go to.
  std::function<std::unique_ptr<TAcquisitionSettingsStore>()> OpenSettings;
  // After Apply wrote the copies into the window.
  std::function<void()> OnApplied;
  // The colour dialog (tests replace it): the chosen colour, nullopt on Cancel.
  std::function<std::optional<TColor>(TColor Current)> ChooseColor;
  // The pages that others fill: called after the channel rows were rebuilt, after the Delayed
  // Start page must be refilled from the working copies, after a channel name changed, and the
  // check of leaving the Delayed Start page (false with the message in Error).
  std::function<void()> OnChannelRowsRebuilt;
  std::function<void(int Row)> OnChannelNameChanged;
  std::function<void()> OnDelayedStartRebuild;
  std::function<bool(QString& Error)> LeaveDelayedStartPage;

  // ---- row builders
  // Everything from the working copies.
  void SetBoardsAndChannelsOptionsForm();
  void MoreOptionsBoards();
  // False (with a message naming the channel, and no channel rows) when a channel lies outside
  // its lists.
  bool MoreOptionsChannels();
  void MoreOptionsStartDelayTrigger();

  // ---- commands and handlers
  void ButtonApplyClick();
  void ButtonSaveClick();
  void ButtonCancelClick();
  void ButtonDefaultClick();
  void ButtonRedetectBoardsClick();
  // The check and deferred updates of leaving page Page; false keeps the page.
  bool PageControl1Changing(int Page);
  void PageControl1Change();
  void CheckBoxEnableBoardClick(int Row);
  void ComboBoxInputChannelTypeChange(int Row);
  void ComboBoxUseDMAInputChange(int Row);
  void ComboBoxChannelBoardChange(int Row);
  void ComboBoxChannelMeasTypeChange(int Row);
  void ComboBoxChannelElementNoChange(int Row);
  void ComboBoxChannelInterfacePointChange(int Row);
  void ComboBoxChannelRangeChange(int Row);
  void ComboBoxChannelFiltersChange(int Row);
  void EditChannelNameExit(int Row);
  void EditChannelCalibExit(int Row);
  void EditChannelOffsetExit(int Row);
  void EditChannelXPosExit(int Row);
  void EditChannelYPosExit(int Row);
  void ShapeMouseDown(int Row);
  void ChannelCheckClick(int Row, TChannelCheckColumn Column);
  // The pop-up menu of the three check-box columns, opened on row Row of Column.
  void ChannelCheckMenu(int Row, TChannelCheckColumn Column, TChannelCheckAction Action,
                        bool Following);

  // ---- controls
  QTabWidget* PageControl1;
  QWidget *TabSheetBoards, *TabSheetChannelAssignment, *TabSheetChannelConfig, *TabSheetOutputRules,
      *TabSheet8, *TabSheetFilters, *TabSheetDelayedStart;
  QScrollArea *ScrollBoxBoards, *ScrollBoxChannelAssignment, *ScrollBoxChannelConfig,
      *ScrollBoxFilters;
  QPushButton *ButtonApply, *ButtonSave, *ButtonCancel, *ButtonDefault, *ButtonRedetectBoards,
      *ButtonMeassureCalib;
  QMenu* PopupMenuChannels;

  // Boards page, one element per board.
  std::vector<QCheckBox*> BoardActiveArray;
  std::vector<QLineEdit*> BoardNumberArray, BoardNameArray, BoardTypeArray;
  std::vector<QComboBox*> BoardSingleEndedDifferentialVoltageInputArray,
      BoardSingleEndedDifferentialCurrentInputArray, BoardSingleEndedDifferentialOutputArray,
      BoardUseDMAInputArray;
  std::vector<QLineEdit*> BoardAnalogChannelsArray, BoardAnalogInputResolution,
      BoardAnalogMaxThrougput, BoardDigitalChannelsArray, BoardDigitalResolution;
  // Channel Assignment page, one element per channel.
  std::vector<QLineEdit*> ChannelAssignmentNoArray;
  std::vector<QComboBox*> ChannelAssignmentBoardArray, ChannelAssignmentMeasTypeArray,
      ChannelAssignmentElementNoArray, ChannelAssignmentInterfacePointArray, ChannelAssignmentRange;
  // Channel Configuration page.
  std::vector<QLineEdit*> ChannelConfigNoArray, ChannelConfigNameArray, ChannelConfigCalibArray;
  std::vector<QPushButton*> ChannelConfigCalibFctButtonArray;
  std::vector<QLineEdit*> ChannelConfigOffsetArray;
  std::vector<QCheckBox*> ChannelConfigRemoveOffset;
  std::vector<QLineEdit*> ChannelConfigXPosArray, ChannelConfigYPosArray;
  std::vector<QCheckBox*> ChannelConfigWaveGauge, ChannelConfigMeasOffset;
  std::vector<QToolButton*> ChannelConfigColorArray;
  // Hardware Filtering page.
  std::vector<QLineEdit*> FilterChannelNoArray, FilterChannelNameArray;
  std::vector<QComboBox*> ChannelFilters;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  void BuildControls();
  void FitToContents();
  void ShowChannelHardware(std::size_t Row);
  void ShowChannelRange(std::size_t Row);
  void ShowChannelFilter(std::size_t Row);
  void ShowChannelChecks(std::size_t Row);
  void ClearChannelRows();
  bool ChannelRowExists(int Row) const;
  bool ReadFloatEdit(QLineEdit* Edit, double& Value);
  // Every channel edit whose text is not the stored value is checked and stored as on leaving
  // it; false at the first refused one (its message shown, the focus in it).
  bool CommitChannelEdits();
  bool ReadyToWrite();
  std::vector<std::string> TypeBoxTexts(const std::vector<QComboBox*>& Boxes) const;
  void OpenCheckMenu(QWidget* Box, int Row, TChannelCheckColumn Column);

  TAcquisitionSetup& window_;
  int shownPage_ = 0;
  bool inExit_ = false;
  int menuRow_ = 0;
  TChannelCheckColumn menuColumn_ = TChannelCheckColumn::RemoveOffset;
};
