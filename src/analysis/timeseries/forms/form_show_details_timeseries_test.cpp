/*
 * Tests the per-file details first through the apply function alone and then through the dialogs
 * that the window opens. The table-driven tests build a fresh model of three files for each case,
 * apply one column of cells and check the result and the stored fields. The window tests replace
 * the form's dialog runner with a function that edits the grid and presses the button, so no
 * dialog waits for a user. They check that refused cells leave the model alone and that edits and
 * shown results follow an accepted change.
 */
#include "analysis/timeseries/forms/form_show_details_timeseries.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/timeseries_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/velmar_string_grid.h"

namespace marelog::testing {
namespace {

using C = TTimeSeriesControl;

// One apply call on three files: the code and data type select the field, cells holds one text per
// file, and check looks at the stored inputs. A null check means that only the returned result is
// tested.
struct TCase {
  const char* name;
  std::int32_t code;
  std::int32_t dataType;
  std::vector<std::string> cells;
  std::string editText;  // the common value or "See Details"
  bool changed;
  std::function<void(const TTimeSeriesFileInputs&)> check;
};

TEST(TimeSeriesDetails, ApplyStoresEveryRowAndGivesTheEditsText) {
  const std::vector<TCase> cases = {
      {"same frequencies",
       5,
       0,
       {"50", "50", "50"},
       "50",
       true,
       [](const auto& in) {
         EXPECT_EQ(in.SampleFreq, (TDynamicVector{50, 50, 50}));
       }},
      {"one frequency differs", 5, 0, {"50", "50", "100"}, "See Details", true, nullptr},
      {"numbers compared as numbers", 12, 0, {"2", "2.0", "2"}, "2", true, nullptr},
      {"a comma is a decimal point",
       5,
       0,
       {"2,5", "2.5", "2,5"},
       "2.5",
       true,
       [](const auto& in) { EXPECT_EQ(in.SampleFreq[0], 2.5); }},
      {"depth lists",
       11,
       0,
       {"1;1.2", "1;1,2", "1;1.2"},
       "1;1.2",
       true,
       [](const auto& in) {
         // Row 1 was given as "1;1,2": the comma becomes a decimal point and the semicolon
         // separates, so two values are stored.
         EXPECT_EQ(in.WaterDepth[1], (TDynamicVector{1.0, 1.2}));
       }},
      {"sea bed slopes",
       29,
       0,
       {"0.02;0.03", "0.02;0.03", "0.02;0.03"},
       "0.02;0.03",
       true,
       [](const auto& in) {
         EXPECT_EQ(in.SeaBedSlope[2], (TDynamicVector{0.02, 0.03}));
       }},
      {"an empty list cell empties the row",
       18,
       1,
       {"", "0.1", ""},
       "See Details",
       true,
       [](const auto& in) { EXPECT_TRUE(in.ElevationPressure[0].empty()); }},
      {"channel lists",
       2,
       0,
       {"1", "2", "ALL"},
       "See Details",
       true,
       [](const auto& in) {
         // "ALL" is stored as the file's channel numbers, here 1 and 2, not as a text.
         EXPECT_EQ(in.Gauge1ChannelNo[2], (TDynamicVectorInteger{1, 2}));
       }},
      {"forces and moments: one channel per file",
       2,
       3,
       {"2", "2", "2"},
       "2",
       true,
       [](const auto& in) {
         // With data type 3 the same code 2 writes one integer per file, and the matrix used by
         // the other data types must stay as it was.
         EXPECT_EQ(in.Gauge1ChannelNoForcesAndMoments, (TDynamicVectorInteger{2, 2, 2}));
         EXPECT_EQ(in.Gauge1ChannelNo[0], (TDynamicVectorInteger{1, 2}));  // untouched
       }},
      {"forces and moments: one offset per file",
       13,
       3,
       {"0,1", "0.1", "0.1"},
       "0.1",
       true,
       [](const auto& in) { EXPECT_EQ(in.Offset1ForcesAndMoments[1], 0.1); }},
      {"unchanged integers change nothing", 14, 0, {"0", "0", "0"}, "0", false, nullptr},
      {"report remarks keep their commas",
       104,
       0,
       {"a, b", "a, b", "c,d"},
       "See Details",
       false,
       [](const auto& in) {
         // The commas survive because the clean-up leaves codes 101 to 104 alone. Changed stays
         // false although the texts are new, since report texts do not affect the results.
         EXPECT_EQ(in.ProjectInfoRemarks, (TDynamicVectorString{"a, b", "a, b", "c,d"}));
       }},
      {"report titles",
       101,
       0,
       {"Mole, west", "Mole, west", "Mole, west"},
       "Mole, west",
       false,
       nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder folder;
    TTimeSeriesRunModel m = MakeElevationModel(folder, 3);
    ResizeFileInputs(m.Inputs, 3);
    // The data type has to be set before the apply call, which takes both the field and the kind
    // of reading from it.
    m.Choices.DataType = c.dataType;
    const TTimeSeriesDetailsApply r = ApplyTimeSeriesDetailsCells(m, c.code, c.cells);
    EXPECT_EQ(r.BadRow, -1) << r.Message;
    EXPECT_EQ(r.EditText, c.editText);
    EXPECT_EQ(r.Changed, c.changed);
    if (c.check) c.check(m.Inputs);
  }
}

// Places the bad cell in the last, first and middle row, so storing row by row while reading would
// be noticed in the cases with good rows before it.
TEST(TimeSeriesDetails, ABadCellStoresNothing) {
  struct TBad {
    std::int32_t code;
    std::vector<std::string> cells;
    std::int32_t row;
    std::string message;
  };
  const std::vector<TBad> cases = {
      {1, {"5", "6", "abc"}, 2, "Not a valid integer"},
      {5, {"x", "50", "50"}, 0, "Not a valid floating point"},
      {11, {"1", "1;deep", "1"}, 1, ""},  // the list reader's own warning
  };
  for (const TBad& c : cases) {
    SCOPED_TRACE(c.code);
    TTempFolder folder;
    TTimeSeriesRunModel m = MakeElevationModel(folder, 3);
    ResizeFileInputs(m.Inputs, 3);
    // The three fields start with values that differ from the good cells of the cases, so a
    // partial store would show up against the copy taken below.
    m.Inputs.HeadLineNo = {3, 3, 3};
    m.Inputs.SampleFreq = {20, 20, 20};
    m.Inputs.WaterDepth = {{0.5}, {0.5}, {0.5}};
    const TTimeSeriesFileInputs before = m.Inputs;
    const TTimeSeriesDetailsApply r = ApplyTimeSeriesDetailsCells(m, c.code, c.cells);
    EXPECT_EQ(r.BadRow, c.row);
    // An empty expected text stands for a message whose wording is not tested; the check below
    // still requires that there is one.
    if (!c.message.empty()) {
      EXPECT_EQ(r.Message, c.message);
    }
    EXPECT_FALSE(r.Message.empty());
    EXPECT_FALSE(r.Changed);
    // Rows before the bad one are not stored either.
    EXPECT_EQ(m.Inputs.HeadLineNo, before.HeadLineNo);
    EXPECT_EQ(m.Inputs.SampleFreq, before.SampleFreq);
    EXPECT_EQ(m.Inputs.WaterDepth, before.WaterDepth);
  }
}

// Follows one input through the window: a refused apply, a corrected one in the same dialog, a
// report text, and a paste from the clipboard. Each part starts from the values the part before it
// stored.
TEST(TimeSeriesDetails, TheWindowsDetailsButtonOpensTheGridAndMarksResultsStale) {
  TRecordingPrompt prompt;
  TTempFolder folder;
  TFormTimeSeriesMain form;
  TTimeSeriesRunModel m = MakeElevationModel(folder, 3);
  ResizeFileInputs(m.Inputs, 3);
  m.Inputs.HeadLineNo = {3, 3, 3};
  m.Inputs.ProjectInfoRemarks = {"x", "x", "x"};
  form.Model.Inputs = m.Inputs;
  form.Edit(C::EditNoHeadlines)->setText("3");
  // The results are shown first so that the test can tell whether a change hides them.
  form.GroupBoxOutputFreqDomainAnalysis->show();

  int shown = 0;
  bool firstApply = true;
  // Stands in for running the dialog modally: it receives the dialog already filled and plays the
  // user's part.
  form.ExecDialog = [&](QDialog* d) {
    auto* details = qobject_cast<TFormShowDetailsTimeSeries*>(d);
    ASSERT_NE(details, nullptr);
    ++shown;
    TVelmarStringGrid* g = details->StringGridViewDetails;
    ASSERT_EQ(g->RowCount(), 3);
    EXPECT_EQ(details->Label1->text(), "Number of Headlines");
    EXPECT_EQ(g->Cells(0, 0), "file0.bin");
    EXPECT_EQ(g->Cells(1, 2), "3");
    // Rows 0 and 1 are valid and row 2 is not, so the first apply must refuse all three.
    g->SetCells(1, 0, "5");
    g->SetCells(1, 1, "6");
    g->SetCells(1, 2, "abc");
    EXPECT_FALSE(details->Button1Click());
    EXPECT_EQ(prompt.Messages.back(), "Not a valid integer");
    EXPECT_EQ(g->Cells(1, 2), "3");  // the stored value back
    EXPECT_EQ(form.Model.Inputs.HeadLineNo, (TDynamicVectorInteger{3, 3, 3}));
    EXPECT_TRUE(form.GroupBoxOutputFreqDomainAnalysis->isVisibleTo(&form));
    if (!firstApply) return;
    // Rows 0 and 1 still hold the typed "5" and "6", because only the refused cell was put back.
    // The second apply therefore stores 5, 6 and 7.
    g->SetCells(1, 2, "7");
    EXPECT_TRUE(details->Button1Click());
  };
  form.ShowDetailsClick(1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(form.Model.Inputs.HeadLineNo, (TDynamicVectorInteger{5, 6, 7}));
  EXPECT_EQ(form.Edit(C::EditNoHeadlines)->text(), "See Details");
  // The changed inputs make the shown results stale.
  EXPECT_FALSE(form.GroupBoxOutputFreqDomainAnalysis->isVisibleTo(&form));

  // A report text (from the report options) keeps its comma and leaves the results shown.
  form.GroupBoxOutputFreqDomainAnalysis->show();
  // No edit is attached here, so the null callback must be skipped, and the change handler would
  // hide the results if it were called for a report text.
  TFormShowDetailsTimeSeries remarks(&form, form.Model, 104, "Remarks", nullptr,
                                     [&] { form.EditChange(); });
  remarks.StringGridViewDetails->SetCells(1, 1, "a, b");
  remarks.StringGridViewDetailsExit();
  EXPECT_EQ(remarks.StringGridViewDetails->Cells(1, 1), "a, b");
  EXPECT_TRUE(remarks.Button1Click());
  EXPECT_EQ(form.Model.Inputs.ProjectInfoRemarks, (TDynamicVectorString{"x", "a, b", "x"}));
  EXPECT_TRUE(form.GroupBoxOutputFreqDomainAnalysis->isVisibleTo(&form));

  // The grid's pop-up pastes a column copied from a spreadsheet at the selection.
  TFormShowDetailsTimeSeries pasted(&form, form.Model, 1, "Number of Headlines", nullptr, nullptr);
  ASSERT_EQ(pasted.PopupMenu1->actions().size(), 1);
  // The selection covers rows 1 and 2 of the value column and the clipboard holds two lines. Row 0
  // keeps its 5, which gives 5, 8, 9 after the apply.
  pasted.StringGridViewDetails->SetSelection({1, 1, 1, 2});
  QApplication::clipboard()->setText("8\r\n9\r\n");
  pasted.PopupMenu1->actions()[0]->trigger();
  EXPECT_TRUE(pasted.Button1Click());
  EXPECT_EQ(form.Model.Inputs.HeadLineNo, (TDynamicVectorInteger{5, 8, 9}));
}

}  // namespace
}  // namespace marelog::testing

namespace marelog::testing {
namespace {

// Opens the same grid from the report options. The remarks "x" and "y" differ, so the edit starts
// with "See Details"; after both rows get "a, b" it must show that common text, comma included.
TEST(TimeSeriesDetails, ReportOptionsOpenTheGridForTheirTexts) {
  TRecordingPrompt prompt;
  TTempFolder folder;
  TFormTimeSeriesMain form;
  TTimeSeriesRunModel m = MakeElevationModel(folder, 2);
  ResizeFileInputs(m.Inputs, 2);
  m.Inputs.ProjectInfoRemarks = {"x", "y"};
  form.Model.Inputs = m.Inputs;
  std::vector<std::string> titles;
  form.ExecDialog = [&](QDialog* d) {
    if (auto* details = qobject_cast<TFormShowDetailsTimeSeries*>(d)) {
      titles.push_back(details->Label1->text().toStdString());
      details->StringGridViewDetails->SetCells(1, 0, "a, b");
      details->StringGridViewDetails->SetCells(1, 1, "a, b");
      EXPECT_TRUE(details->Button1Click());
    }
  };
  // The dialog runner also receives the options dialog itself; the cast in it fails for that one,
  // so only the details grid is edited.
  form.MainMenuReportOptionsClick();
  TFormQROptionsTimeSeries* qr = form.FormQROptions;
  EXPECT_EQ(qr->EditQROptionsRemarks->text(), "See Details");
  ASSERT_TRUE(qr->Button4->isVisibleTo(qr));
  qr->Button4->click();
  EXPECT_EQ(titles, (std::vector<std::string>{"Remarks"}));
  EXPECT_EQ(form.Model.Inputs.ProjectInfoRemarks, (TDynamicVectorString{"a, b", "a, b"}));
  EXPECT_EQ(qr->EditQROptionsRemarks->text(), "a, b");
}

}  // namespace
}  // namespace marelog::testing
