#pragma once
// The two result tables of the Time Series Analysis window as the user works with them: each row
// drawn in the colour of its result's reliability (green, yellow, red; the default colour while a
// calculation runs and for a row that no longer matches the inputs), the legend strip under the
// table, the refill from the model's unsorted table that keeps the user's sort, and the pop-up
// menu (Copy All, Copy Selected, Save As..., Reset order, and the "Open Selected Channels In:"
// submenu).
#include <QColor>
#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "analysis/timeseries/timeseries_result_tables.h"
#include "analysis/timeseries/timeseries_run_model.h"
#include "datafiles/forms/save_file_dialog.h"
#include "presentation/main_window_values.h"

class QAction;
class QMenu;
class QTreeWidgetItem;
class QWidget;
class TFormTimeSeriesMain;
class TSortListView;

// What a save dialog of the window is asked for: caption, the folder it opens in (empty: the
// system's choice), the filter ("Text|*.txt|All Files|*.*") and the default extension (empty:
// that of the filter the user picks).
using TSaveDialogRequest = TSaveFileRequest;
// A modal save dialog that asks before overwriting; the chosen name, or "" when cancelled. A name
// without an extension gets the default extension.
std::string ChooseSaveFileWithDialog(QWidget* Parent, const TSaveDialogRequest& Request);
// The same with the extension of the filter the user picks as the default extension.
std::string ChooseSaveFileForFilter(QWidget* Parent, const std::string& Caption,
                                    const std::string& Folder, const std::string& Filter);

class TTimeSeriesResultTablesView : public QObject {
  Q_OBJECT
 public:
  // Sets up both tables of the window: sorting, the colour delegate, the legend strips and the
  // pop-up menus.
  explicit TTimeSeriesResultTablesView(TFormTimeSeriesMain* Form);
  const TTimeSeriesRunModel& Model() const;

  QMenu *PopupMenuListViewFreqDomain, *PopupMenuListViewTimeDomain;
  // The "Open Selected Channels In:" submenus with their five components.
  QMenu *OpenSelectedChannelsInFreqDomain, *OpenSelectedChannelsInTimeDomain;
  QAction *PopUpFreqListViewCopyAllToClipBoard, *PopUpFreqListViewCopySelectedToClipBoard,
      *PopUpFreqListViewSaveAs, *Nosorting1;
  QAction *PopUpTimeListViewCopyAllToClipBoard, *MenuItem11, *PopUpTimeListViewSaveAs,
      *Resetordernosorting1;

  // The table folder of the save dialogs (the folder of the last confirmed file, with its
  // trailing separator).
  TRememberedFolder DefaultTableDir{TRememberedFolderKind::Table};
  // The save dialog; tests replace it.
  std::function<std::string(const TSaveDialogRequest&)> ChooseSaveFile;

  // Refills a visible table from the model's copy: rows in calculation order, column widths from
  // the contents, then sorted once by the table's current sort column and direction.
  void CopyListViewFromTemp(TSortListView* View, const TResultTable& TempView);
  // Refills each table whose copy asks for it (or whose row count differs) and redraws both.
  void RefillTables();

  // The row of the model a visible row stands for (full caption and cells).
  static TResultRow RowOfItem(const QTreeWidgetItem* Item);
  // The text colour of a visible row; nothing keeps the table's default colour.
  std::optional<QColor> RowTextColour(TResultTableKind Table, const QTreeWidgetItem* Item) const;

  void PopUpFreqListViewCopyAllToClipBoardClick();
  void PopUpTimeListViewCopyAllToClipBoardClick();
  void PopUpFreqListViewCopySelectedToClipBoardClick();
  void MenuItem11Click();
  void PopUpFreqListViewSaveAsClick();
  void PopUpTimeListViewSaveAsClick();
  void Nosorting1Click();
  void Resetordernosorting1Click();
  // The pop-up events: the wave components of the submenu follow the data type.
  void PopupMenuListViewFreqDomainPopup();
  void PopupMenuListViewTimeDomainPopup();

 private:
  TSortListView* View(TResultTableKind Table) const;
  void SaveTableAs(TResultTableKind Table);
  void ResetOrder(TResultTableKind Table);
  void EnableOpenInItems(QMenu* Submenu);
  QMenu* BuildPopup(TResultTableKind Table);
  TFormTimeSeriesMain* form_;
};
