#include "analysis/timeseries/forms/form_timeseries_tables.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QTabWidget>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "analysis/shared/open_in.h"
#include "analysis/timeseries/forms/form_timeseries_tables_test_support.h"
#include "presentation/table_text.h"
#include "ui/forms/sort_list_view.h"

namespace {

using timeseries_window_test::TWindowFixture;

// Whether the row's rectangle in the rendered table holds a pixel of exactly that colour.
bool RowShowsColour(TSortListView* view, int row, const QColor& colour) {
  const QImage image = view->viewport()->grab().toImage();
  const QRect r = view->visualItemRect(view->topLevelItem(row));
  for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
    for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
      if (image.pixelColor(x, y).rgb() == ResultRowTint(colour).rgb()) return true;
  return false;
}

std::vector<std::string> Column(TSortListView* view, int c) {
  std::vector<std::string> out;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    out.push_back(view->topLevelItem(i)->text(c).toStdString());
  return out;
}

class TimeSeriesTablesWindow : public ::testing::Test {
 protected:
  TWindowFixture W;
  TFormTimeSeriesMain& F() { return *W.Form; }
  TTimeSeriesResultTablesView& T() { return *W.Form->ResultTables; }
};

TEST_F(TimeSeriesTablesWindow, RowsTakeTheirResultsReliabilityColourAndStaleRowsKeepTheDefault) {
  ASSERT_TRUE(W.Run(2)) << (W.Prompt.Messages.empty() ? "" : W.Prompt.Messages.back());
  TSortListView* freq = F().ListViewFreqDomain;
  TSortListView* time = F().ListViewTimeDomain;
  ASSERT_EQ(freq->topLevelItemCount(), 4);
  ASSERT_EQ(time->topLevelItemCount(), 4);
  // The row shows the data file's full name as the file list holds it.
  EXPECT_EQ(freq->topLevelItem(0)->text(0).toStdString(), W.Files[0]);
  EXPECT_EQ(TTimeSeriesResultTablesView::RowOfItem(freq->topLevelItem(2)).Caption, W.Files[1]);
  // The file column and the last column are left-aligned, the others centred.
  const int last = freq->columnCount() - 1;
  ASSERT_GT(last, 1);
  for (int c : {0, 1, last}) {
    const bool centred = c > 0 && c < last;
    EXPECT_EQ(freq->topLevelItem(0)->textAlignment(c) == Qt::AlignCenter, centred) << c;
    EXPECT_EQ(freq->headerItem()->textAlignment(c) == Qt::AlignCenter, centred) << c;
  }

  auto& out = F().Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  const int freqLevels[4] = {0, 1, 2, 3};
  const int timeLevels[4] = {3, 0, 0, 1};
  for (int r = 0; r < 4; ++r) {
    out[r / 2][r % 2].ReliabillityFreqDomain = freqLevels[r];
    out[r / 2][r % 2].ReliabillityTimeDomain = timeLevels[r];
  }
  const QColor green(0, 255, 0), yellow(255, 255, 0), red(250, 58, 0);
  const QColor byLevel[4] = {green, yellow, red, red};
  F().resize(1200, 800);
  F().show();
  F().PageControl1->setCurrentIndex(0);
  F().PageControl2->setCurrentIndex(0);
  QApplication::processEvents();
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(T().RowTextColour(TResultTableKind::FreqDomain, freq->topLevelItem(r)),
              byLevel[freqLevels[r]]);
    EXPECT_EQ(T().RowTextColour(TResultTableKind::TimeDomain, time->topLevelItem(r)),
              byLevel[timeLevels[r]]);
    EXPECT_TRUE(RowShowsColour(freq, r, byLevel[freqLevels[r]]));
  }
  EXPECT_FALSE(RowShowsColour(freq, 0, red));

  // While a calculation runs no row is coloured.
  F().Model.Choices.Calculating = true;
  EXPECT_FALSE(T().RowTextColour(TResultTableKind::FreqDomain, freq->topLevelItem(0)));
  EXPECT_FALSE(RowShowsColour(freq, 0, green));
  F().Model.Choices.Calculating = false;

  // A row whose channel is no longer selected for its file stands for nothing: default colour,
  // never the colour of another channel of the file.
  F().Model.Inputs.Gauge1ChannelNo[1] = {1, 3};
  EXPECT_EQ(T().RowTextColour(TResultTableKind::FreqDomain, freq->topLevelItem(2)), red);
  EXPECT_FALSE(T().RowTextColour(TResultTableKind::FreqDomain, freq->topLevelItem(3)));
  EXPECT_FALSE(RowShowsColour(freq, 3, red));
  // A row whose result record is missing keeps the default colour too.
  out[0].pop_back();
  EXPECT_FALSE(T().RowTextColour(TResultTableKind::FreqDomain, freq->topLevelItem(1)));

  // The legend strip under each table.
  QWidget* page = F().PageControl1->widget(0);
  EXPECT_EQ(page->objectName(), "TabSheetFreqDomainTable");
  QWidget* strip = page->findChild<QWidget*>("LegendStrip");
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->height(), 20);
  EXPECT_EQ(F().PageControl1->tabText(0), "Table");
}

TEST_F(TimeSeriesTablesWindow, CopySaveSortAndResetOrder) {
  ASSERT_TRUE(W.Run(2));
  TSortListView* freq = F().ListViewFreqDomain;
  const TResultTable& copy = F().Model.Tables.FreqDomain;

  // Copy All: header and every row, cells joined by TAB, every line ends with CR LF.
  QApplication::clipboard()->clear();
  T().PopUpFreqListViewCopyAllToClipBoard->trigger();
  std::string expected;
  for (std::size_t c = 0; c < copy.Columns.size(); ++c)
    expected += (c ? "\t" : "") + copy.Columns[c];
  expected += "\r\n";
  for (const TResultRow& row : copy.Rows) {
    expected += row.Caption;
    for (const std::string& cell : row.Cells) expected += "\t" + cell;
    expected += "\r\n";
  }
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);

  // Copy Selected: the selected rows only, no header.
  freq->topLevelItem(3)->setSelected(true);
  T().PopUpFreqListViewCopySelectedToClipBoard->trigger();
  const std::string selected = QApplication::clipboard()->text().toStdString();
  EXPECT_EQ(selected.rfind(W.Files[1] + "\t2\t", 0), 0u) << selected;
  EXPECT_EQ(std::count(selected.begin(), selected.end(), '\n'), 1);
  freq->clearSelection();
  W.Prompt.Messages.clear();
  T().PopUpFreqListViewCopySelectedToClipBoard->trigger();
  EXPECT_EQ(W.Prompt.Messages, std::vector<std::string>{kNoItemsSelected});
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), selected) << "clipboard kept";

  // Sorting by "Ch." descending survives a refill from the copy; Reset order brings back the
  // calculation order.
  freq->ColumnClick(1);
  freq->ColumnClick(1);
  EXPECT_EQ(Column(freq, 1), (std::vector<std::string>{"2", "2", "1", "1"}));
  F().Model.Tables.FreqDomain.RefillRequested = true;
  T().RefillTables();
  EXPECT_EQ(Column(freq, 1), (std::vector<std::string>{"2", "2", "1", "1"}));
  EXPECT_EQ(freq->SortColumnAscDesc, -1);
  T().Nosorting1->trigger();
  EXPECT_EQ(Column(freq, 0),
            (std::vector<std::string>{W.Files[0], W.Files[0], W.Files[1], W.Files[1]}));
  EXPECT_EQ(Column(freq, 1), (std::vector<std::string>{"1", "2", "1", "2"}));
  EXPECT_EQ(freq->SortColumn, -1);
  T().Nosorting1->trigger();  // on an unsorted table: unchanged
  EXPECT_EQ(Column(freq, 1), (std::vector<std::string>{"1", "2", "1", "2"}));

  // Save As: the table folder is where the dialog opens and is remembered; cancel writes nothing.
  std::vector<TSaveDialogRequest> asked;
  std::string answer = (W.Dir / "tables" / "freq.txt").string();
  std::filesystem::create_directories(W.Dir / "tables");
  T().ChooseSaveFile = [&](const TSaveDialogRequest& r) {
    asked.push_back(r);
    return answer;
  };
  T().PopUpFreqListViewSaveAs->trigger();
  std::ifstream in(answer, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("\r\nFile", 0), 0u) << "an empty first line, then the captions";
  EXPECT_NE(text.find("sea2.dat"), std::string::npos);
  EXPECT_NE(text.substr(text.size() - 2), "\r\n") << "no line break after the last row";
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Filter, "Text Document|*.txt|All Files|*.*");
  EXPECT_EQ(asked[0].DefaultExt, "txt");
  EXPECT_EQ(T().DefaultTableDir, (W.Dir / "tables").string() + "/");
  answer.clear();
  T().PopUpTimeListViewSaveAs->trigger();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].Folder, (W.Dir / "tables").string() + "/");
  EXPECT_EQ(T().DefaultTableDir, (W.Dir / "tables").string() + "/") << "cancel changes nothing";

  // An empty table copies nothing and says so.
  F().Model.Tables.TimeDomain.Rows.clear();
  F().Model.Tables.TimeDomain.RefillRequested = true;
  T().RefillTables();
  W.Prompt.Messages.clear();
  T().PopUpTimeListViewCopyAllToClipBoard->trigger();
  EXPECT_EQ(W.Prompt.Messages, std::vector<std::string>{kNoItemsInTable});
}

TEST_F(TimeSeriesTablesWindow, OpenInItemsFollowTheDataTypeAndTheOfferedComponents) {
  auto items = [](QMenu* sub) {
    std::vector<std::string> t;
    for (QAction* a : sub->actions()) t.push_back(a->text().toStdString());
    return t;
  };
  EXPECT_EQ(items(T().OpenSelectedChannelsInFreqDomain),
            (std::vector<std::string>{"Show Signal", "Filtering", "Pressure to Elevation",
                                      "Reflection Analysis", "3D Wave Analysis"}));
  auto enabled = [](QMenu* sub) {
    std::vector<bool> e;
    for (QAction* a : sub->actions()) e.push_back(a->isEnabled());
    return e;
  };
  // Without the wave components in the main window every item stays disabled.
  T().PopupMenuListViewFreqDomainPopup();
  EXPECT_EQ(enabled(T().OpenSelectedChannelsInFreqDomain), std::vector<bool>(5, false));
  OpenInReflectionAnalysisHook() = [](const TReflectionHandOver&) {};
  OpenIn3DWaveAnalysisHook() = [](const T3DHandOver&) {};
  struct TCase {
    int DataType;
    std::vector<bool> Enabled;
  };
  // Show Signal, Filtering and Pressure to Elevation are not part of this version.
  const TCase cases[] = {{0, {false, false, false, true, true}},
                         {1, {false, false, false, true, true}},
                         {2, {false, false, false, false, false}},
                         {3, {false, false, false, false, false}},
                         {4, {false, false, false, false, false}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.DataType);
    F().ComboBoxDataTypeToAnalyse->setCurrentIndex(c.DataType);
    T().PopupMenuListViewFreqDomainPopup();
    T().PopupMenuListViewTimeDomainPopup();
    EXPECT_EQ(enabled(T().OpenSelectedChannelsInFreqDomain), c.Enabled);
    EXPECT_EQ(enabled(T().OpenSelectedChannelsInTimeDomain), c.Enabled);
  }
  OpenInReflectionAnalysisHook() = {};
  OpenIn3DWaveAnalysisHook() = {};
  EXPECT_EQ(T().OpenSelectedChannelsInFreqDomain->actions()[0]->toolTip(), kTargetNotAvailable);
  // The pop-up items.
  std::vector<std::string> popup;
  for (QAction* a : T().PopupMenuListViewFreqDomain->actions())
    if (!a->isSeparator()) popup.push_back(a->text().toStdString());
  EXPECT_EQ(popup,
            (std::vector<std::string>{"Copy All", "Copy Selected", "Save As...",
                                      "Reset order (no sorting)", "Open Selected Channels In:"}));
}

TEST_F(TimeSeriesTablesWindow, SelectedRowsOpenInTheWaveComponentsInTableOrder) {
  ASSERT_TRUE(W.Run(2));
  std::vector<TReflectionHandOver> reflection;
  std::vector<T3DHandOver> waves3d;
  OpenInReflectionAnalysisHook() = [&](const TReflectionHandOver& h) { reflection.push_back(h); };
  OpenIn3DWaveAnalysisHook() = [&](const T3DHandOver& h) { waves3d.push_back(h); };
  QMenu* freqItems = T().OpenSelectedChannelsInFreqDomain;
  QMenu* timeItems = T().OpenSelectedChannelsInTimeDomain;
  TSortListView* freq = F().ListViewFreqDomain;
  TSortListView* time = F().ListViewTimeDomain;
  T().PopupMenuListViewFreqDomainPopup();
  T().PopupMenuListViewTimeDomainPopup();

  // Nothing selected: the message, nothing opened.
  freq->clearSelection();
  W.Prompt.Messages.clear();
  freqItems->actions()[3]->trigger();
  freqItems->actions()[4]->trigger();
  EXPECT_EQ(W.Prompt.Messages,
            (std::vector<std::string>{"No items selected", "No items selected"}));
  EXPECT_TRUE(reflection.empty());
  EXPECT_TRUE(waves3d.empty());

  // Rows 3, 0, 1 of the frequency table (sea2 ch 2, sea1 ch 1, sea1 ch 2) after a reverse sort
  // of the file column: sea2 comes first with its one channel, then sea1 with both.
  freq->ColumnClick(0);
  freq->ColumnClick(0);
  ASSERT_EQ(freq->topLevelItem(0)->text(0).toStdString(), W.Files[1]);
  freq->topLevelItem(1)->setSelected(true);
  freq->topLevelItem(2)->setSelected(true);
  freq->topLevelItem(3)->setSelected(true);
  freqItems->actions()[3]->trigger();
  ASSERT_EQ(reflection.size(), 1u);
  const TReflectionHandOver& r = reflection[0];
  ASSERT_EQ(r.Files.size(), 2u);
  EXPECT_EQ(r.Files[0].FileName, W.Files[1]);
  EXPECT_EQ(r.Files[1].FileName, W.Files[0]);
  EXPECT_EQ(r.Files[0].ChannelNo, (TDynamicVectorInteger{2}));
  EXPECT_EQ(r.Files[1].ChannelNo, (TDynamicVectorInteger{1, 2}));
  EXPECT_EQ(r.Files[1].WaterDepth, (TDynamicVector{0.5}));
  EXPECT_EQ(r.EditSampleFreq, "20");
  EXPECT_EQ(r.EditDataFiles, "2 files selected");

  // The time-domain table opens its own selection in 3D Wave Analysis.
  time->clearSelection();
  time->topLevelItem(0)->setSelected(true);
  time->topLevelItem(1)->setSelected(true);
  timeItems->actions()[4]->trigger();
  ASSERT_EQ(waves3d.size(), 1u);
  ASSERT_EQ(waves3d[0].Files.size(), 1u);
  EXPECT_EQ(waves3d[0].Files[0].FileName, W.Files[0]);
  EXPECT_EQ(waves3d[0].EditDataFiles, W.Files[0]);

  // A row that no longer matches the inputs is refused and opens nothing.
  F().Model.Inputs.Gauge1ChannelNo[0] = {2};
  W.Prompt.Messages.clear();
  timeItems->actions()[4]->trigger();
  freqItems->actions()[3]->trigger();
  EXPECT_EQ(W.Prompt.Messages, (std::vector<std::string>{kStaleRowRefusal, kStaleRowRefusal}));
  EXPECT_EQ(waves3d.size(), 1u);
  EXPECT_EQ(reflection.size(), 1u);
  OpenInReflectionAnalysisHook() = {};
  OpenIn3DWaveAnalysisHook() = {};
}

}  // namespace
