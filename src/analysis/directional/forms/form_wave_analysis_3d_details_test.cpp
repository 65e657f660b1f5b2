#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "analysis/directional/forms/form_wave_analysis_3d_dialogs.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/velmar_string_grid.h"

namespace {

// The per-file water depths pasted from a spreadsheet column into the details grid through its
// pop-up menu go to the files on Apply; the edit then shows "See Details".
TEST(WaveAnalysis3DDetails, AColumnPastedFromThePopUpIsAppliedToTheFiles) {
  TRecordingPrompt prompt;
  TFormWaveAnalysis3D w;
  TDirectionalInputs& in = w.Inputs;
  in.NoDataFiles = 3;
  in.FileNames = {"/lab/a.dat", "/lab/b.dat", "/lab/c.dat"};
  in.FilesTestParameters.resize(3);
  in.SampleFreq = {10.0, 10.0, 10.0};
  in.WaterDepth = {0.5, 0.5, 0.5};
  in.LengthScale = {1.0, 1.0, 1.0};
  in.HeadLineNo = {0, 0, 0};
  in.PointsToSkipStart = {0, 0, 0};
  in.PointsToSkipEnd = {0, 0, 0};
  bool shown = false;
  w.ExecDialog = [&](QDialog* d) {
    auto* details = qobject_cast<TFormShowDetails3DWaveAnalysis*>(d);
    ASSERT_NE(details, nullptr);
    shown = true;
    TVelmarStringGrid* g = details->StringGridViewDetails;
    ASSERT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->Cells(0, 1), "b.dat");
    EXPECT_TRUE(g->IsFixedCell(0, 1));  // the file names cannot be edited
    ASSERT_NE(details->PopupMenu1, nullptr);
    ASSERT_EQ(details->PopupMenu1->actions().size(), 1);
    QAction* paste = details->PopupMenu1->actions()[0];
    EXPECT_EQ(paste->text(), "&Paste");
    EXPECT_EQ(paste->shortcut(), QKeySequence("Ctrl+V"));
    g->SetSelection({1, 0, 1, 2});
    QApplication::clipboard()->setText("0.6\r\n0.7\r\n0.8\r\n");
    paste->trigger();
    EXPECT_EQ(g->Cells(1, 2), "0.8");
    details->Button1Click();
  };
  w.ShowDetailsClick(w.ButtonDetails11);
  ASSERT_TRUE(shown);
  EXPECT_EQ(in.WaterDepth, (TDynamicVector{0.6, 0.7, 0.8}));
  EXPECT_EQ(w.EditWaterDepth->text(), "See Details");
  // A block that does not fit the selection changes nothing and says why.
  w.ExecDialog = [&](QDialog* d) {
    auto* details = qobject_cast<TFormShowDetails3DWaveAnalysis*>(d);
    ASSERT_NE(details, nullptr);
    TVelmarStringGrid* g = details->StringGridViewDetails;
    g->SetSelection({1, 0, 1, 2});
    QApplication::clipboard()->setText("1\r\n2\r\n");
    details->PopupMenu1->actions()[0]->trigger();
    EXPECT_EQ(g->Cells(1, 0), "0.6");
    details->reject();
  };
  prompt.Messages.clear();
  w.ShowDetailsClick(w.ButtonDetails11);
  EXPECT_EQ(prompt.Messages, std::vector<std::string>{"Data does not fit into selected area"});
  EXPECT_EQ(in.WaterDepth, (TDynamicVector{0.6, 0.7, 0.8}));
}

}  // namespace
