/*
 * Connects the frequency-domain and time-domain lists of the main form to the run model. The
 * constructor equips the existing lists with a row-tinting delegate, a legend page and a context
 * menu, so the form must have created its lists and page controls first. Rows flow one way, from
 * the model's unsorted tables through CopyListViewFromTemp into the lists, and sorting touches
 * only the lists, which is why a reset is simply another copy. Colours are not stored in the rows
 * but looked up in the model at each paint, so a change of run state needs a repaint, not a
 * refill. Menu actions find their list through the form, and the submenu's enabled states are
 * worked out again each time a menu opens.
 */
#include "analysis/timeseries/forms/form_timeseries_tables.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "analysis/shared/open_in.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "datafiles/forms/data_file_host.h"
#include "presentation/result_units.h"
#include "ui/forms/column_units.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

constexpr const char* kTableFilter = "Text Document|*.txt|All Files|*.*";

// Draws a row's text in the colour its result asks for; everything else is the table's default.
class TRowColourDelegate : public QStyledItemDelegate {
 public:
  // The view becomes the QObject parent because setItemDelegate does not take ownership; the
  // delegate is thus deleted with its view.
  TRowColourDelegate(const TTimeSeriesResultTablesView* Tables, TResultTableKind Table,
                     TSortListView* View)
      : QStyledItemDelegate(View), tables_(Tables), table_(Table), view_(View) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call has to come first: it fills the whole option from the index, including
    // backgroundBrush, and would overwrite a tint set earlier.
    QStyledItemDelegate::initStyleOption(option, index);
    // The colour is decided per drawn row from the row's caption and channel cell.
    TResultRow row;
    // The index may be any cell of the row. Reading columns 0 and 1 through siblings gives each
    // cell the same key, so the tint runs across the full row.
    row.Caption = index.siblingAtColumn(0).data(Qt::DisplayRole).toString().toStdString();
    // With a single column there is no channel cell to read, and the lookup gets a row with a
    // caption only.
    if (view_->columnCount() > 1)
      row.Cells.push_back(index.siblingAtColumn(1).data(Qt::DisplayRole).toString().toStdString());
    const TTimeSeriesRunModel& model = tables_->Model();
    if (const auto c = ResultRowColour(model, table_, row))
      option->backgroundBrush = ResultRowTint(QColor(c->r, c->g, c->b));
  }

 private:
  // Both pointers are borrowed; the delegate deletes neither the tables object nor the view.
  const TTimeSeriesResultTablesView* tables_;
  TResultTableKind table_;
  TSortListView* view_;
};

// Strip must already have a layout, since the label is appended to it; the label belongs to Strip.
QLabel* LegendLabel(const char* Text, const QColor& Colour, QWidget* Strip) {
  auto* l = new QLabel(Text, Strip);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(11);
  l->setFont(f);
  // The row colour as the rows show it: a light background under the normal text.
  l->setAutoFillBackground(true);
  l->setContentsMargins(4, 0, 4, 0);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, ResultRowTint(Colour));
  l->setPalette(p);
  Strip->layout()->addWidget(l);
  return l;
}

// The strip at the foot of a Table tab: the three row colours.
QWidget* LegendStrip(QWidget* Parent) {
  auto* strip = new QWidget(Parent);
  strip->setObjectName("LegendStrip");
  strip->setFixedHeight(20);
  // The three captions side by side; in a narrow output each keeps its own text whole (the
  // strip's tooltip lists all three).
  auto* row = new QHBoxLayout(strip);
  // Constructing the layout with the strip as its argument installs it there, which LegendLabel
  // relies on when it calls Strip->layout().
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(16);
  LegendLabel("Green = No warnings", QColor(0, 255, 0), strip);
  LegendLabel("Yellow = Warnings", QColor(255, 255, 0), strip);
  LegendLabel("Red = Critical warnings", QColor(250, 58, 0), strip);
  // The stretch takes up the spare width, so the three labels stay together at the left.
  row->addStretch(1);
  strip->setToolTip("Green = No warnings, Yellow = Warnings, Red = Critical warnings");
  return strip;
}

// Puts the table of tab 0 of Pages above a legend strip on a new tab page.
void AddLegendUnderTable(QTabWidget* Pages, TSortListView* View, const char* PageName) {
  // indexOf gives -1 when the view is not a page of this tab widget; the tabs are then left as
  // they were.
  const int index = Pages->indexOf(View);
  if (index < 0) return;
  // The caption has to be read before removeTab, which discards it along with the tab. The view
  // itself survives, as removeTab does not delete the page.
  const QString caption = Pages->tabText(index);
  Pages->removeTab(index);
  auto* page = new QWidget(Pages);
  page->setObjectName(PageName);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  // The tab widget hid the view when it was removed; a new parent keeps it hidden until shown.
  View->setParent(page);
  v->addWidget(View, 1);
  // An explicit show is needed to undo the hiding; otherwise the layout would treat the table as
  // hidden and the page would hold only the legend.
  View->show();
  v->addWidget(LegendStrip(page));
  // The new page takes the old position and caption, so the user sees the same tab order as
  // before.
  Pages->insertTab(index, page, caption);
  Pages->setCurrentIndex(0);
}

}  // namespace

// The dialog returns the picked filter as well as the name, because the extension to append may
// depend on that filter.
std::string ChooseSaveFileWithDialog(QWidget* Parent, const TSaveDialogRequest& Request) {
  const TSaveFileChoice choice = ChooseSaveFileWithFilterIndex(Parent, Request);
  return NameWithDefaultExtension(choice.FileName, ChosenSaveExtension(Request, choice));
}

std::string ChooseSaveFileForFilter(QWidget* Parent, const std::string& Caption,
                                    const std::string& Folder, const std::string& Filter) {
  // The empty fourth field names no default extension, which leaves the choice to the picked
  // filter.
  return ChooseSaveFileWithDialog(Parent, {Caption, Folder, Filter, {}});
}

// The object is a child of the form and is deleted with it. The menu and action pointers have no
// value until the two BuildPopup calls at the end have run.
TTimeSeriesResultTablesView::TTimeSeriesResultTablesView(TFormTimeSeriesMain* Form)
    : QObject(Form), form_(Form) {
  ChooseSaveFile = [this](const TSaveDialogRequest& r) {
    return ChooseSaveFileWithDialog(form_, r);
  };
  for (TResultTableKind t : {TResultTableKind::FreqDomain, TResultTableKind::TimeDomain}) {
    TSortListView* view = View(t);
    view->Sorted = true;
    view->setItemDelegate(new TRowColourDelegate(this, t, view));
  }
  AddLegendUnderTable(form_->PageControl1, form_->ListViewFreqDomain, "TabSheetFreqDomainTable");
  AddLegendUnderTable(form_->PageControl2, form_->ListViewTimeDomain, "TabSheetTimeDomainTable");
  PopupMenuListViewFreqDomain = BuildPopup(TResultTableKind::FreqDomain);
  PopupMenuListViewTimeDomain = BuildPopup(TResultTableKind::TimeDomain);
}

const TTimeSeriesRunModel& TTimeSeriesResultTablesView::Model() const { return form_->Model; }

// Any kind other than FreqDomain yields the time-domain list.
TSortListView* TTimeSeriesResultTablesView::View(TResultTableKind Table) const {
  return Table == TResultTableKind::FreqDomain ? form_->ListViewFreqDomain
                                               : form_->ListViewTimeDomain;
}

// Builds the menu for one table and stores its actions in the matching members. The lambdas
// capture freq by value, so the same code serves both tables and each menu keeps its own choice
// after this method returns.
QMenu* TTimeSeriesResultTablesView::BuildPopup(TResultTableKind Table) {
  const bool freq = Table == TResultTableKind::FreqDomain;
  TSortListView* view = View(Table);
  auto* m = new QMenu(view);
  m->setObjectName(freq ? "PopupMenuListViewFreqDomain" : "PopupMenuListViewTimeDomain");
  QAction* copyAll = m->addAction("Copy All", this, [this, freq] {
    freq ? PopUpFreqListViewCopyAllToClipBoardClick() : PopUpTimeListViewCopyAllToClipBoardClick();
  });
  QAction* copySelected = m->addAction("Copy Selected", this, [this, freq] {
    freq ? PopUpFreqListViewCopySelectedToClipBoardClick() : MenuItem11Click();
  });
  QAction* saveAs = m->addAction("Save As...", this, [this, freq] {
    freq ? PopUpFreqListViewSaveAsClick() : PopUpTimeListViewSaveAsClick();
  });
  m->addSeparator();
  QAction* reset = m->addAction("Reset order (no sorting)", this, [this, freq] {
    freq ? Nosorting1Click() : Resetordernosorting1Click();
  });
  m->addSeparator();
  QMenu* openIn = m->addMenu("Open Selected Channels In:");
  openIn->setObjectName(freq ? "OpenSelectedChannelsInFreqDomain"
                             : "OpenSelectedChannelsInTimeDomain");
  // Qt menus do not show action tooltips by default; without this the reason for a disabled item
  // would not appear on hovering.
  openIn->setToolTipsVisible(true);
  // Filtering, Show Signal, Pressure to Elevation and the wave components open once the main
  // window offers them.
  for (const char* t : {"Show Signal", "Filtering", "Pressure to Elevation"}) {
    const bool filtering = std::string(t) == "Filtering";
    const bool signal = std::string(t) == "Show Signal";
    const bool pressure = std::string(t) == "Pressure to Elevation";
    QAction* a =
        filtering
            ? openIn->addAction(t, this,
                                [this, freq] {
                                  form_->OpenSelectedItemsInFiltering(
                                      freq ? form_->ListViewFreqDomain : form_->ListViewTimeDomain);
                                })
        : signal
            ? openIn->addAction(t, this,
                                [this, freq] {
                                  form_->OpenSelectedItemsInShowSignal(
                                      freq ? form_->ListViewFreqDomain : form_->ListViewTimeDomain);
                                })
        : pressure
            ? openIn->addAction(t, this,
                                [this, freq] {
                                  form_->OpenSelectedItemsInPressureToElevation(
                                      freq ? form_->ListViewFreqDomain : form_->ListViewTimeDomain);
                                })
            : openIn->addAction(t);
    // These three hooks are read here, while the menu is built. If one is set, the action gets no
    // "TargetAvailable" property and counts as available later; if not, the property stays false
    // and EnableOpenInItems keeps the item disabled, even when the hook is set afterwards.
    if (filtering && OpenInFilteringHook()) continue;
    if (signal && OpenInShowSignalHook()) continue;
    if (pressure && OpenInPressureToElevationHook()) continue;
    a->setProperty("TargetAvailable", false);
    a->setToolTip(kTargetNotAvailable);
    a->setStatusTip(kTargetNotAvailable);
    a->setEnabled(false);
  }
  // This item and the next carry no property. Their hooks are checked at each opening of the menu,
  // so they may be installed after the window is built.
  openIn->addAction("Reflection Analysis", this, [this, freq] {
    freq ? form_->PopUpFreqListViewOpenSelectedFileInReflectionAnalysisClick()
         : form_->PopUpTimeListViewOpenSelectedFileInReflectionAnalysisClick();
  });
  openIn->addAction("3D Wave Analysis", this, [this, freq] {
    freq ? form_->PopUpFreqListViewOpenSelectedFileIn3DWaveAnalysisClick()
         : form_->PopUpTimeListViewOpenSelectedFileIn3DWaveAnalysisClick();
  });
  // aboutToShow is emitted before the menu appears, so the submenu's items are up to date by the
  // time the user can reach them.
  connect(m, &QMenu::aboutToShow, this, [this, freq] {
    freq ? PopupMenuListViewFreqDomainPopup() : PopupMenuListViewTimeDomainPopup();
  });
  // The customContextMenuRequested signal is emitted only under this policy.
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  // For scroll areas Qt reports the position in viewport coordinates, hence the mapping through
  // viewport(); mapping from the view would shift the menu by the header's height.
  connect(view, &QWidget::customContextMenuRequested, this,
          [m, view](const QPoint& at) { m->popup(view->viewport()->mapToGlobal(at)); });
  if (freq) {
    PopUpFreqListViewCopyAllToClipBoard = copyAll;
    PopUpFreqListViewCopySelectedToClipBoard = copySelected;
    PopUpFreqListViewSaveAs = saveAs;
    Nosorting1 = reset;
    OpenSelectedChannelsInFreqDomain = openIn;
  } else {
    PopUpTimeListViewCopyAllToClipBoard = copyAll;
    MenuItem11 = copySelected;
    PopUpTimeListViewSaveAs = saveAs;
    Resetordernosorting1 = reset;
    OpenSelectedChannelsInTimeDomain = openIn;
  }
  return m;
}

// ---- refill --------------------------------------------------------------------------------

void TTimeSeriesResultTablesView::CopyListViewFromTemp(TSortListView* View,
                                                       const TResultTable& TempView) {
  // Painting is held back while rows are replaced, so the half-filled table is not drawn.
  View->setUpdatesEnabled(false);
  View->clear();
  View->SetColumns(TempView.Columns);
  const std::int32_t dataType = Model().Choices.DataType;
  // Units and meanings of the columns are attached only for the two elevation data types.
  if (dataType == kDataTypeElevation || dataType == kDataTypeElevationFromPressure) {
    ShowColumnUnits(View, WaveResultColumnUnit);
    ShowColumnMeanings(View, WaveResultColumnMeaning);
  }
  std::vector<std::string> cells;
  for (const TResultRow& row : TempView.Rows) {
    cells.clear();
    cells.reserve(row.Cells.size() + 1);
    // The caption goes first, so Cells[0] lands in column 1, Cells[1] in column 2 and so on;
    // RowOfItem undoes this shift.
    cells.push_back(row.Caption);
    cells.insert(cells.end(), row.Cells.begin(), row.Cells.end());
    QTreeWidgetItem* item = View->AddRow(cells);
    // With five columns this centres 1, 2 and 3; with two columns it centres none.
    for (int c = 1; c + 1 < View->columnCount(); ++c) item->setTextAlignment(c, Qt::AlignCenter);
  }
  // Every column but the first (file) and the last is centred, its caption too.
  for (int c = 1; c + 1 < View->columnCount(); ++c)
    View->headerItem()->setTextAlignment(c, Qt::AlignCenter);
  View->setUpdatesEnabled(true);
  View->AdjustColumnWidthOfListView();
  // One sort by the current sort state: the header click flips the direction of an already
  // sorted column, so the direction is flipped first and comes back as it was.
  if (View->Sorted && View->SortColumn >= 0 && View->SortColumn < View->columnCount() &&
      View->SortColumnAscDesc != 0) {
    // For a descending table the value goes from -1 to 1 here, and the click turns it back to -1
    // while sorting. The range test above guards against a sort column that the newly set columns
    // no longer include; -1 means unsorted.
    View->SortColumnAscDesc = -View->SortColumnAscDesc;
    View->ColumnClick(View->SortColumn);
  }
}

void TTimeSeriesResultTablesView::RefillTables() {
  auto refill = [this](TSortListView* view, TResultTable& table) {
    // The row count catches only added or removed rows. Code that changes cells but keeps the
    // number of rows must set RefillRequested, or the list goes on showing the old text.
    if (table.RefillRequested || view->topLevelItemCount() != static_cast<int>(table.Rows.size()))
      CopyListViewFromTemp(view, table);
    table.RefillRequested = false;
    // The colours follow the run state and the inputs: draw again.
    view->viewport()->update();
  };
  refill(form_->ListViewFreqDomain, form_->Model.Tables.FreqDomain);
  refill(form_->ListViewTimeDomain, form_->Model.Tables.TimeDomain);
}

TResultRow TTimeSeriesResultTablesView::RowOfItem(const QTreeWidgetItem* Item) {
  TResultRow row;
  // A null item gives an empty row rather than an error.
  if (!Item) return row;
  row.Caption = Item->text(0).toStdString();
  for (int c = 1; c < Item->columnCount(); ++c) row.Cells.push_back(Item->text(c).toStdString());
  return row;
}

std::optional<QColor> TTimeSeriesResultTablesView::RowTextColour(
    TResultTableKind Table, const QTreeWidgetItem* Item) const {
  // Returns the full colour, whereas the delegate paints its ResultRowTint version; a comparison
  // with drawn pixels has to apply the tint first.
  const auto c = ResultRowColour(form_->Model, Table, RowOfItem(Item));
  if (!c) return std::nullopt;
  return QColor(c->r, c->g, c->b);
}

// ---- pop-up items ----------------------------------------------------------------------------

void TTimeSeriesResultTablesView::PopUpFreqListViewCopyAllToClipBoardClick() {
  form_->ListViewFreqDomain->CopyAllToClipBoard(true);
}

void TTimeSeriesResultTablesView::PopUpTimeListViewCopyAllToClipBoardClick() {
  form_->ListViewTimeDomain->CopyAllToClipBoard(true);
}

void TTimeSeriesResultTablesView::PopUpFreqListViewCopySelectedToClipBoardClick() {
  form_->ListViewFreqDomain->CopySelctedToClipBoard(false);
}

void TTimeSeriesResultTablesView::MenuItem11Click() {
  form_->ListViewTimeDomain->CopySelctedToClipBoard(false);
}

void TTimeSeriesResultTablesView::PopUpFreqListViewSaveAsClick() {
  SaveTableAs(TResultTableKind::FreqDomain);
}

void TTimeSeriesResultTablesView::PopUpTimeListViewSaveAsClick() {
  SaveTableAs(TResultTableKind::TimeDomain);
}

void TTimeSeriesResultTablesView::SaveTableAs(TResultTableKind Table) {
  const std::string name = ChooseSaveFile({"Save As", DefaultTableDir, kTableFilter, "txt"});
  // An empty name means the dialog was cancelled; leaving here keeps the remembered folder
  // unchanged.
  if (name.empty()) return;
  // Both tables share this folder, and it is stored before writing, so it is kept even if the
  // write fails. Choosing "tables/freq.txt" stores "tables/".
  DefaultTableDir = FolderWithSeparator(name);
  // The failure is reported here because this runs inside a Qt signal handler, and exceptions must
  // not pass through Qt's event loop.
  try {
    View(Table)->WriteListViewToFile(name, true);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TTimeSeriesResultTablesView::Nosorting1Click() { ResetOrder(TResultTableKind::FreqDomain); }

void TTimeSeriesResultTablesView::Resetordernosorting1Click() {
  ResetOrder(TResultTableKind::TimeDomain);
}

void TTimeSeriesResultTablesView::ResetOrder(TResultTableKind Table) {
  TSortListView* view = View(Table);
  // The sort column must be cleared before the copy, which would otherwise sort the fresh rows
  // again by the old column.
  view->SortColumn = -1;
  CopyListViewFromTemp(view, Table == TResultTableKind::FreqDomain
                                 ? form_->Model.Tables.FreqDomain
                                 : form_->Model.Tables.TimeDomain);
}

void TTimeSeriesResultTablesView::EnableOpenInItems(QMenu* Submenu) {
  // Only elevation results go to the wave components. An item whose target is not part of this
  // version carries the property "TargetAvailable" false and stays disabled, as does a wave
  // component that the main window does not offer.
  const bool waves = WaveComponentsEnabled(form_->ComboBoxDataTypeToAnalyse->currentIndex());
  for (QAction* a : Submenu->actions()) {
    // Items are recognised by their visible text, so a caption changed in BuildPopup has to be
    // changed here as well.
    const QString t = a->text();
    const QVariant property = a->property("TargetAvailable");
    // An action without the property returns an invalid QVariant, which counts as available.
    bool available = !property.isValid() || property.toBool();
    if (t == "Reflection Analysis") available = available && bool(OpenInReflectionAnalysisHook());
    if (t == "3D Wave Analysis") available = available && bool(OpenIn3DWaveAnalysisHook());
    if (t == "Pressure to Elevation")
      available = available && bool(OpenInPressureToElevationHook());
    const bool wavesOnly =
        t == "Pressure to Elevation" || t == "Reflection Analysis" || t == "3D Wave Analysis";
    // With a data type that is not an elevation, waves is false: "Reflection Analysis" is disabled
    // even with its hook set, while "Filtering" depends on its availability alone.
    a->setEnabled(available && (waves || !wavesOnly));
  }
}

void TTimeSeriesResultTablesView::PopupMenuListViewFreqDomainPopup() {
  EnableOpenInItems(OpenSelectedChannelsInFreqDomain);
}

void TTimeSeriesResultTablesView::PopupMenuListViewTimeDomainPopup() {
  EnableOpenInItems(OpenSelectedChannelsInTimeDomain);
}
