// A post-analysis step of a Filtering, Pressure to Elevation or Modify Signals project runs the
// input records the project keeps of its last run. After a run, each input of the window is changed
// as a user changes it and the project is saved: the saved project then either keeps no records
// (the step refuses it) or keeps exactly the records a run of the inputs it shows would fill.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/shared/forms/form_get_eigen_freq.h"
#include "datafiles/forms/form_add_file.h"
#include "processing/filtering_project.h"
#include "processing/forms/form_filtering.h"
#include "processing/forms/form_modify_signal.h"
#include "processing/forms/form_more_options_pressure_to_elevation.h"
#include "processing/forms/form_pressure_to_elevation.h"
#include "processing/forms/form_show_details_filtering.h"
#include "processing/forms/form_show_details_pressure_to_elevation.h"
#include "processing/modify_project.h"
#include "processing/pressure_project.h"
#include "processing/processing_streams.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/show_details_dialog.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;

namespace {

// A user's typing: the text changes by hand, then the edit is left.
void Type(QLineEdit* e, const std::string& text) {
  // setText clears the modified flag and does not emit textEdited, so the flag is set after it and
  // both signals are sent by hand. Without them, handlers tied to a user's edit would not run.
  e->setText(QString::fromStdString(text));
  e->setModified(true);
  emit e->textEdited(e->text());
  emit e->editingFinished();
}

void Pick(QComboBox* c, int index) {
  // A programmatic index change does not emit activated, which Qt keeps for a user's choice, so it
  // is emitted here, after the index is in place for its handlers to read.
  c->setCurrentIndex(index);
  emit c->activated(index);
}

// Turns records into the bytes the project writer gives them, so two arrays compare equal when
// their saved form is the same. The overloads let the three windows share one comparison by
// strings.
std::string RecordBytes(const TFilteringResultsInputArray& Records) {
  TMyFileStream s;
  WriteTFilteringResultsInputArray(s, true, Records);
  return s.Bytes();
}
std::string RecordBytes(const TPressureToElevationResultsInputArray& Records) {
  TMyFileStream s;
  WriteTPressureToElevationResultsInputArray(s, true, Records);
  return s.Bytes();
}
std::string RecordBytes(const TModifySignalResultsInputArray& Records) {
  TMyFileStream s;
  WriteTModifySignalResultsInputArray(s, Records);
  return s.Bytes();
}

// One row of a window's table: the window before its run (after the file and the inputs every
// run needs are set), and what the user changes after the run; empty for the baseline, which
// changes nothing.
template <class TForm>
struct TSavedRunCase {
  // Goes into the trace of the row, so that a failure names the case it came from.
  const char* Name;
  // Called after Prepare on the same form, so it can build on or replace the inputs set there.
  std::function<void(TForm&)> Before;
  // CheckSavedRuns tests this for emptiness: an empty function marks the baseline and selects the
  // opposite expectation.
  std::function<void(TForm&)> Change;
};

// A saved project read back: whether its inputs pass the window's checks, the records a run of
// them fills (empty when they do not pass), whether it keeps no records, and those it keeps.
struct TSavedRun {
  // When this is false WouldRun stays empty, so Kept may be compared with WouldRun only after Runs
  // has been asserted.
  bool Runs;
  std::string WouldRun;
  bool KeptNone;
  std::string Kept;
};

// The parts of a window the table loop needs.
template <class TForm>
struct TSavedRunWindow {
  // Called first on a new form, before the row's Before.
  std::function<void(TForm&)> Prepare;                        // the inputs every run needs
  std::function<void(TForm&)> Start;                          // the run button
  // Checked once Running() has turned false and before the row's change, so a failed run is
  // reported as such and not as a mismatch of records.
  std::function<testing::AssertionResult(TForm&)> RanOnce;    // the run filled its records
  std::function<std::string(TForm&)> RanRecords;              // the records of the run
  const char* ProjectName;                                    // the saved project's file name
  // Gets the bytes of the project and also the live form, because filling a record takes the
  // form's Settings, which are not taken from the saved project.
  std::function<TSavedRun(const std::string&, TForm&)> Read;  // the saved project read back
};

// For each row: runs the window, changes it as the row says, saves the project and reads it
// back. The saved project keeps either no records (the step refuses it) or exactly the records a
// run of the saved inputs would fill; the baseline keeps its records, and every change reaches
// the records a run would fill (else the row would prove nothing).
template <class TForm>
void CheckSavedRuns(const fs::path& Dir, const TRecordingPrompt& Prompt,
                    const TSavedRunWindow<TForm>& Window,
                    const std::vector<TSavedRunCase<TForm>>& Cases) {
  // A failed ASSERT returns from this function and so skips the remaining rows, while a failed
  // EXPECT lets the loop go on to the next row.
  for (const TSavedRunCase<TForm>& c : Cases) {
    SCOPED_TRACE(c.Name);
    // A new window for each row keeps the inputs, hooks and records of one case out of the next.
    TForm form;
    Window.Prepare(form);
    c.Before(form);
    Window.Start(form);
    // Start may return before the run has ended, and the records are read only after this wait.
    ASSERT_TRUE(marelog::testing::QtWaitUntil([&] { return !form.Running(); }, "the run's end"));
    // The last message the prompt recorded is added to the failure text, as it may tell why the
    // run did not fill its records.
    ASSERT_TRUE(Window.RanOnce(form)) << (Prompt.Messages.empty() ? "" : Prompt.Messages.back());
    // Taken before the change, because the change may clear or alter the records held by the form.
    const std::string ran = Window.RanRecords(form);
    // Calling an empty std::function throws, so the baseline must skip this call.
    if (c.Change) c.Change(form);
    const std::string project = (Dir / Window.ProjectName).string();
    ASSERT_TRUE(form.SaveProject(project, 0));

    const TSavedRun saved = Window.Read(marelog::testing::ReadFileBytes(project), form);
    // A change can reach the record in two ways: the saved inputs fill a different record, or they
    // fail the window's checks and WouldRun is empty, which also differs from the bytes of a
    // filled record.
    if (c.Change)
      EXPECT_TRUE(saved.WouldRun != ran) << "the change does not reach the input record";
    else
      EXPECT_FALSE(saved.KeptNone) << "an unchanged run keeps its records";
    // For a changed row, keeping no records is a full pass. A baseline without records has already
    // failed above.
    if (saved.KeptNone) continue;  // the step refuses the project
    // Must come before the comparison: for refused inputs WouldRun is empty, and the mismatch
    // below would then give a misleading reason.
    ASSERT_TRUE(saved.Runs) << "records kept for inputs the window refuses";
    // Compared inside EXPECT_TRUE and not with EXPECT_EQ, which would print both binary strings on
    // a failure.
    EXPECT_TRUE(saved.Kept == saved.WouldRun)
        << "the step would run with inputs the saved window does not show";
  }
}

// The output group shows once a run has ended well.
template <class TForm>
testing::AssertionResult OutputShown(TForm& Form) {
  // isVisibleTo asks whether the group would show if the form were shown. These tests do not show
  // the form, so isVisible would be false even after a good run.
  if (Form.GroupBoxOutput->isVisibleTo(&Form)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the output group is hidden";
}

// ---- Filtering -------------------------------------------------------------------------------

// Three columns at 50 Hz: time, a 0.5 Hz sine with 15 Hz noise, a ramp.
std::string WriteFilteringFile(const fs::path& Folder) {
  fs::create_directories(Folder);
  std::string text;
  // At 50 rows a second the 1000 rows run from t = 0 to 19.98 s. Row i = 100 has t = 2.0000 and a
  // ramp value of 0.1000.
  for (int i = 0; i < 1000; ++i) {
    const double t = i / 50.0;
    text += FloatToStrFixed(t, 4) + "\t" +
            FloatToStrFixed(std::sin(2 * std::numbers::pi * 0.5 * t) +
                                0.2 * std::sin(2 * std::numbers::pi * 15 * t),
                            5) +
            "\t" + FloatToStrFixed(0.001 * i, 4) + "\r\n";
  }
  // The Modify Signals test uses the same file and takes columns 2 and 3 from it.
  const fs::path file = Folder / "a.dat";
  marelog::testing::WriteFileBytes(file, text);
  return file.string();
}

// The lambdas below come in two kinds: those that bring a window to a state before its run, and
// those that make one change after it. The table pairs them, and CheckSavedRuns does the running
// and comparing.
TEST(SavedRunOptions, AFilteringStepRefusesOrRunsWhatTheSavedWindowShows) {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  const std::string data = WriteFilteringFile(dir / "data");
  // The runs store to the first folder. The second is what the output folder rows change to, so
  // both are created before any row runs.
  const std::string out = (dir / "out").string(), other = (dir / "other").string();
  fs::create_directories(out);
  fs::create_directories(other);
  // Both kernels sum to 1 (0.25 + 0.5 + 0.25 and 5 x 0.2) but differ in length and values, so
  // loading the second must alter the input record.
  const std::string fir = (dir / "fir.txt").string(), fir2 = (dir / "fir2.txt").string();
  marelog::testing::WriteFileBytes(fir, "0.25\r\n0.5\r\n0.25\r\n");
  marelog::testing::WriteFileBytes(fir2, "0.2\r\n0.2\r\n0.2\r\n0.2\r\n0.2\r\n");
  // The two responses differ in their middle rows, where 2 and 3 become 1 and 2. Both end at 25,
  // half of the 50 Hz sample frequency.
  const std::string resp = (dir / "resp.txt").string(), resp2 = (dir / "resp2.txt").string();
  marelog::testing::WriteFileBytes(resp, "0 1 0\r\n2 1 0\r\n3 0 0\r\n25 0 0\r\n");
  marelog::testing::WriteFileBytes(resp2, "0 1 0\r\n1 1 0\r\n2 0 0\r\n25 0 0\r\n");

  // The bounds 0.1 and 2 enclose the 0.5 Hz sine of the data file and leave out its 15 Hz noise.
  const auto bandPass = [](TFormFiltering& f) {
    Pick(f.ComboBoxFilterType, 2);
    Pick(f.ComboBoxApplyMethod, 0);
    Type(f.EditCutOffLowBound, "0.1");
    Type(f.EditCutOffTopBound, "2");
  };
  // Returns the set-up as a function. On is a parameter that ends with this call, so it is copied,
  // while bandPass is a local of the test that outlives the table and can be held by reference.
  const auto storing = [&](bool On) {
    return [=, &bandPass](TFormFiltering& f) {
      bandPass(f);
      // A click toggles the box, so it is made only when the state differs from the one wanted.
      if (f.CheckBoxStoreData->isChecked() != On) f.CheckBoxStoreData->click();
      Type(f.EditOutputFolder, out);
    };
  };
  // The filter type is picked after storing(true), because bandPass inside it picks type 2 and
  // would undo an earlier choice.
  const auto timeDomain = [&](TFormFiltering& f) {
    storing(true)(f);
    Pick(f.ComboBoxFilterType, 0);  // the average filter, in the time domain
  };
  // The two boxes are clicked without a look at their state, so this set-up relies on a new window
  // having both unticked. The rows that clear a box start from here.
  const auto calibrated = [&](TFormFiltering& f) {
    storing(true)(f);
    f.CheckBoxIncludeCalib->click();
    Type(f.EditGauge1CalibCoef, "2*X");
    f.CheckBoxCustomOffset->click();
    Type(f.EditOffset, "0.1");
  };
  // Builds on the band-pass inputs and then replaces the type and the top bound, which goes from 2
  // to 10. The eigen frequency 5 and damping ratio 0.1 are the values the later rows change.
  const auto dynamic = [&](TFormFiltering& f) {
    storing(true)(f);
    Pick(f.ComboBoxFilterType, 3);
    Type(f.EditEigenFreq, "5");
    Type(f.EditDampingRatio, "0.1");
    Type(f.EditCutOffTopBound, "10");
  };
  // Method does two jobs: it is the apply method picked and it selects the load button, 1 for the
  // filter coefficients and 0 for the frequency response. File is captured by copy, as the
  // function runs after this call has returned.
  const auto loaded = [&](int Method, const std::string& File) {
    return [=, &storing](TFormFiltering& f) {
      storing(true)(f);
      Pick(f.ComboBoxFilterType, 4);
      Pick(f.ComboBoxApplyMethod, Method);
      // Answers the file choice without a dialog, so it must be set before the load button is
      // clicked.
      f.ChooseOpenFile = [File](const std::string&, const std::string&, const std::string&) {
        return File;
      };
      (Method == 1 ? f.ButtonLoadFilterCoefsFile : f.ButtonLoadFreqRespFile)->click();
    };
  };
  // Only loads, and leaves the type and method alone, so a difference in the record comes from the
  // new file. The Method given must match the one used in loaded, or the other button would be
  // clicked.
  const auto loadAgain = [](int Method, const std::string& File) {
    return [=](TFormFiltering& f) {
      f.ChooseOpenFile = [File](const std::string&, const std::string&, const std::string&) {
        return File;
      };
      (Method == 1 ? f.ButtonLoadFilterCoefsFile : f.ButtonLoadFreqRespFile)->click();
    };
  };
  // Makes a change function that edits one cell of a details grid. Code tells ShowDetailsClick
  // which details to open, and Cell is the new text, with several channels written as "2;3".
  const auto details = [](std::int32_t Code, const char* Cell) {
    return [=](TFormFiltering& f) {
      // Takes the place of running the dialog: it fills the cell and clicks the button itself. The
      // ASSERT leaves only this inner function, so the row still goes on to save and compare after
      // a failed cast.
      f.ExecDialog = [Cell](QDialog* d) {
        auto* grid = dynamic_cast<TShowDetailsDialog*>(d);
        ASSERT_NE(grid, nullptr);
        grid->StringGridViewDetails->SetCells(1, 0, Cell);
        grid->Button1->click();
      };
      f.ShowDetailsClick(Code);
      // The answer casts to one kind of dialog, so it is removed once that dialog has been dealt
      // with.
      f.ExecDialog = {};
    };
  };

  // Each row starts from the state in which its change matters: a "cleared" row needs the box
  // ticked during the run, and the eigen frequency rows need the type that dynamic picks.
  const std::vector<TSavedRunCase<TFormFiltering>> cases = {
      {"nothing changed", storing(true), {}},
      {"Store Data cleared", storing(true), [](auto& f) { f.CheckBoxStoreData->click(); }},
      {"Store Data ticked", storing(false), [](auto& f) { f.CheckBoxStoreData->click(); }},
      {"output folder typed", storing(true), [&](auto& f) { Type(f.EditOutputFolder, other); }},
      {"output folder browsed", storing(true),
       [&](auto& f) {
         // The hook holds the folder by reference, which is good for the whole test because the
         // form ends before the test's locals do.
         f.ChooseFolder = [&](const std::string&) { return other; };
         f.ButtonBrowseOutDir->click();
       }},
      {"Include Calibration ticked", storing(true),
       [](auto& f) { f.CheckBoxIncludeCalib->click(); }},
      {"Include Calibration cleared", calibrated, [](auto& f) { f.CheckBoxIncludeCalib->click(); }},
      {"Custom Offset ticked", storing(true), [](auto& f) { f.CheckBoxCustomOffset->click(); }},
      {"Custom Offset cleared", calibrated, [](auto& f) { f.CheckBoxCustomOffset->click(); }},
      {"calibration typed", calibrated, [](auto& f) { Type(f.EditGauge1CalibCoef, "3*X"); }},
      {"offset typed", calibrated, [](auto& f) { Type(f.EditOffset, "0.2"); }},
      {"calibration in the details", calibrated, details(6, "4*X")},
      {"offset in the details", calibrated, details(13, "0.3")},
      {"head lines typed", storing(true), [](auto& f) { Type(f.EditNoHeadlines, "2"); }},
      {"head lines in the details", storing(true), details(1, "3")},
      {"channels typed", storing(true), [](auto& f) { Type(f.EditGauge1CoulumnNo, "3"); }},
      {"channels in the details", storing(true), details(2, "2;3")},
      {"sample frequency typed", storing(true), [](auto& f) { Type(f.EditSampleFreq, "40"); }},
      {"sample frequency in the details", storing(true), details(5, "25")},
      {"filter type", storing(true), [](auto& f) { Pick(f.ComboBoxFilterType, 1); }},
      {"apply method", storing(true), [](auto& f) { Pick(f.ComboBoxApplyMethod, 1); }},
      {"filter length typed", timeDomain, [](auto& f) { Type(f.EditFilterLength, "31"); }},
      {"taper width typed", timeDomain, [](auto& f) { Type(f.EditTaperWidth, "10"); }},
      {"low bound typed", storing(true), [](auto& f) { Type(f.EditCutOffLowBound, "0.2"); }},
      {"low bound cleared", storing(true), [](auto& f) { f.CheckBoxLowBound->click(); }},
      {"top bound typed", storing(true), [](auto& f) { Type(f.EditCutOffTopBound, "3"); }},
      {"top bound cleared", storing(true), [](auto& f) { f.CheckBoxTopBound->click(); }},
      {"eigen frequency typed", dynamic, [](auto& f) { Type(f.EditEigenFreq, "6"); }},
      {"damping ratio typed", dynamic, [](auto& f) { Type(f.EditDampingRatio, "0.2"); }},
      {"decay test values set", dynamic,
       [](auto& f) {
         // Sets 7 and 0.05 where the run had 5 and 0.1, so both values differ from the recorded
         // ones when the button hands them over.
         f.ExecDialog = [](QDialog* d) {
           auto* decay = dynamic_cast<TFormGetEigenFreqAndDampRatioFromDataFile*>(d);
           ASSERT_NE(decay, nullptr);
           decay->EditUnDampedEigenFreq->setText("7");
           decay->EditDampingRatio->setText("0.05");
           decay->ButtonSetValue->click();
         };
         f.ButtonCalcEigenFreqAndDampingRatioFromFile->click();
         f.ExecDialog = {};
       }},
      {"FIR file loaded", loaded(1, fir), loadAgain(1, fir2)},
      {"frequency response loaded", loaded(0, resp), loadAgain(0, resp2)},
      {"data file typed", storing(true),
       [&](auto& f) {
         // The copy has the same contents as the first file, so the row turns on the path alone.
         // Overwriting lets the copy succeed if b.dat is already there.
         const fs::path copy = dir / "data" / "b.dat";
         fs::copy_file(data, copy, fs::copy_options::overwrite_existing);
         Type(f.EditDataFiles, copy.string());
       }},
  };

  const TSavedRunWindow<TFormFiltering> window = {
      [&](TFormFiltering& f) {
        // The file is queued first, then column 2, the noisy sine, and the 50 Hz at which the file
        // was written.
        f.TakeQueuedDataFiles({data});
        Type(f.EditGauge1CoulumnNo, "2");
        Type(f.EditSampleFreq, "50");
      },
      [](TFormFiltering& f) { f.ButtonStartFilterClick(); },
      OutputShown<TFormFiltering>,
      [](TFormFiltering& f) { return RecordBytes(f.FilteringResultsInputArray); },
      "f.mgp",
      [](const std::string& Bytes, TFormFiltering& f) {
        // Reads the project from the saved bytes, not from the form, so the comparison sees what a
        // later opening would see.
        TFilteringProject saved;
        ReadFilteringProject(Bytes, 0, saved);
        // The check and the filling work on a copy, which keeps saved, and the records compared
        // below, as they were read.
        TFilteringModel shown = saved.Model;
        const bool runs = !CheckFilteringInputs(shown).Error();
        // The window was given one data file, so a run fills one record, that of index 0. The kept
        // records are turned into bytes by the same function as the expected one.
        return TSavedRun{
            runs,
            runs ? RecordBytes(TFilteringResultsInputArray{FillInputRecord(shown, 0, f.Settings)})
                 : std::string(),
            saved.Records.empty(), RecordBytes(saved.Records)};
      },
  };
  // The form and the prompt are used by reference during this call, and the temporary folder must
  // last until the last row has saved its project.
  CheckSavedRuns(dir.path(), prompt, window, cases);
}

// ---- Pressure to Elevation -------------------------------------------------------------------

// Time and pressure (Pa) 0.1 m above the bed under a small wave in 0.6 m of water, 100 Hz.
std::string WritePressureFile(const fs::path& Folder) {
  fs::create_directories(Folder);
  std::string text;
  // At 100 rows a second the 1024 rows run from t = 0 to 10.23 s. The mean of 0.5 m of water is
  // the depth 0.6 less the transducer elevation 0.1, both typed in Prepare. At t = 0 the pressure
  // is 9810 x 0.52 = 5101.2 Pa.
  for (int i = 0; i < 1024; ++i) {
    const double t = i / 100.0;
    const double p = 1000 * 9.81 * (0.5 + 0.02 * std::cos(2 * std::numbers::pi * 0.5 * t));
    text += FloatToStrFixed(t, 2) + "\t" + FloatToStrFixed(p, 4) + "\r\n";
  }
  const fs::path file = Folder / "p.dat";
  marelog::testing::WriteFileBytes(file, text);
  return file.string();
}

// Works like the Filtering test, with the options of a second dialog added: the changes made there
// must reach the record or leave the project without records, just as those typed in the window.
TEST(SavedRunOptions, APressureToElevationStepRefusesOrRunsWhatTheSavedWindowShows) {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  const std::string data = WritePressureFile(dir / "data");
  const std::string out = (dir / "out").string(), other = (dir / "other").string();
  fs::create_directories(out);
  fs::create_directories(other);

  // The folder is typed even when storing is off, so the row that ticks Store Data after the run
  // already has one.
  const auto storing = [&](bool On) {
    return [=](TFormConvertPressureToElevation& f) {
      if (f.CheckBoxStoreData->isChecked() != On) f.CheckBoxStoreData->click();
      Type(f.EditOutputFolder, out);
    };
  };
  // The adjustment is picked before the offset is typed, and the "offset typed" row then changes
  // only the number, from 0.1 to 0.2.
  const auto userOffset = [&](TFormConvertPressureToElevation& f) {
    storing(true)(f);
    Pick(f.ComboBoxOffsetAdjustment, 1);
    Type(f.EditOffset, "0.1");
  };
  // One option of the More Options dialog, applied (or set to the defaults and cancelled).
  const auto more = [](std::function<void(TFormMoreOptionsPressureToElevation&)> Set) {
    // Set acts on the opened options dialog and also decides how it is left, by Apply or by
    // Cancel. It is copied into the function because the row calls it long after the table was
    // built.
    return [=](TFormConvertPressureToElevation& f) {
      f.ExecDialog = [Set](QDialog* d) {
        auto* o = dynamic_cast<TFormMoreOptionsPressureToElevation*>(d);
        ASSERT_NE(o, nullptr);
        Set(*o);
      };
      // The hook has to be in place before this click, which opens the dialog, and is taken away
      // after it.
      f.MainMenuAdvancedOptionsClick();
      f.ExecDialog = {};
    };
  };
  // A pointer to member names the edit, so one helper serves the density, cut-off and
  // down-sampling rows. The dialog does not exist until the row runs, hence no pointer to the edit
  // itself.
  const auto apply = [](QLineEdit* TFormMoreOptionsPressureToElevation::*Edit, const char* Text) {
    return [=](TFormMoreOptionsPressureToElevation& o) {
      (o.*Edit)->setText(Text);
      o.ButtonApply->click();
    };
  };
  // Applies a density of 1025 before the run, so that going back to the defaults afterwards is a
  // real change.
  const auto nonDefault = [&](TFormConvertPressureToElevation& f) {
    storing(true)(f);
    more(apply(&TFormMoreOptionsPressureToElevation::EditPresConvDensity, "1025"))(f);
  };
  // The details button is found by its object name, so the names in the table must match those in
  // the window; findChild gives null for an unknown name.
  const auto details = [](const char* Button, const char* Cell) {
    return [=](TFormConvertPressureToElevation& f) {
      f.ExecDialog = [Cell](QDialog* d) {
        auto* grid = dynamic_cast<TShowDetailsDialog*>(d);
        ASSERT_NE(grid, nullptr);
        grid->StringGridViewDetails->SetCells(1, 0, Cell);
        grid->Button1->click();
      };
      f.ShowDetailsClick(f.findChild<QPushButton*>(Button));
      f.ExecDialog = {};
    };
  };

  using TForm = TFormConvertPressureToElevation;
  // Rows made with more(...) use it as the change after the run, while nonDefault uses it before
  // the run.
  const std::vector<TSavedRunCase<TForm>> cases = {
      {"nothing changed", storing(true), {}},
      {"Store Data cleared", storing(true), [](TForm& f) { f.CheckBoxStoreData->click(); }},
      {"Store Data ticked", storing(false), [](TForm& f) { f.CheckBoxStoreData->click(); }},
      {"output folder typed", storing(true), [&](TForm& f) { Type(f.EditOutputFolder, other); }},
      {"output folder browsed", storing(true),
       [&](TForm& f) {
         // Answers the folder choice at once, so the browse button can be clicked without a dialog
         // waiting for a user.
         f.ChooseFolder = [&](const std::string&) { return other; };
         f.ButtonBrowseOutDir->click();
       }},
      {"head lines typed", storing(true), [](TForm& f) { Type(f.EditNoHeadlines, "2"); }},
      {"sample frequency typed", storing(true), [](TForm& f) { Type(f.EditSampleFreq, "50"); }},
      {"sample frequency in the details", storing(true), details("ButtonDetails5", "40")},
      {"calibration typed", storing(true), [](TForm& f) { Type(f.EditGauge1CalibCoef, "2*X"); }},
      {"transducer elevation typed", storing(true),
       [](TForm& f) { Type(f.EditElevationPressureTransducer, "0.15"); }},
      {"transducer elevation in the details", storing(true), details("ButtonDetails18", "0.2")},
      {"water depth typed", storing(true), [](TForm& f) { Type(f.EditWaterDepth, "0.7"); }},
      {"automatic water depth ticked", storing(true),
       [](TForm& f) { f.CheckBoxAutomaticWaterDepth->click(); }},
      {"offset adjustment", storing(true), [](TForm& f) { Pick(f.ComboBoxOffsetAdjustment, 1); }},
      {"offset typed", userOffset, [](TForm& f) { Type(f.EditOffset, "0.2"); }},
      {"density applied", storing(true),
       more(apply(&TFormMoreOptionsPressureToElevation::EditPresConvDensity, "1025"))},
      {"cut-off applied", storing(true),
       more(apply(&TFormMoreOptionsPressureToElevation::EditPresConvCutOffHValue, "5"))},
      {"down-sampling frequency applied", storing(true),
       more(apply(&TFormMoreOptionsPressureToElevation::EditDownSampleFrequency, "50"))},
      {"cut-off switched off", storing(true), more([](TFormMoreOptionsPressureToElevation& o) {
         // A click toggles, so this switches the cut-off off only if the dialog opens with the box
         // ticked. The down-sampling row depends on its box in the same way.
         o.CheckBoxPresConvCutOffFreqResp->click();
         o.ButtonApply->click();
       })},
      {"down-sampling switched off", storing(true),
       more([](TFormMoreOptionsPressureToElevation& o) {
         o.CheckBoxDownSample->click();
         o.ButtonApply->click();
       })},
      {"defaults then Cancel", nonDefault, more([](TFormMoreOptionsPressureToElevation& o) {
         // The shared check wants the saved inputs to differ from those of the run, so this row
         // expects the defaults to hold even after Cancel. Were the density back at 1025, the
         // record would equal the run's and the row would fail.
         o.ButtonDefault->click();
         o.ButtonCancel->click();
       })},
  };

  const TSavedRunWindow<TForm> window = {
      [&](TForm& f) {
        // The values fit the file written above: 100 Hz, pressure in column 2, a transducer 0.1
        // above the bed and a depth of 0.6.
        f.TakeQueuedDataFiles({data});
        Type(f.EditSampleFreq, "100");
        Type(f.EditGauge1CoulumnNo, "2");
        Type(f.EditGauge1CalibCoef, "X");
        Type(f.EditElevationPressureTransducer, "0.1");
        // The box is unticked before the depth is typed, so the run uses the typed 0.6, and the
        // row that ticks it later starts from a known state.
        if (f.CheckBoxAutomaticWaterDepth->isChecked()) f.CheckBoxAutomaticWaterDepth->click();
        Type(f.EditWaterDepth, "0.6");
      },
      [](TForm& f) { f.ButtonStartCalcClick(); },
      OutputShown<TForm>,
      [](TForm& f) { return RecordBytes(f.PressureToElevationResultsInputArray); },
      "p.mgp",
      [](const std::string& Bytes, TForm& f) {
        // The reader also fills open, which this comparison does not need.
        TPressureProject saved;
        TPressureOpen open;
        ReadPressureProject(Bytes, 0, saved, open);
        TPressureModel shown = saved.Model;
        // Error() is true when the checks refuse the inputs, and then no record is filled.
        const bool runs = !CheckPressureInputs(shown).Error();
        return TSavedRun{runs,
                         runs ? RecordBytes(TPressureToElevationResultsInputArray{
                                    PressureFillInputRecord(shown, 0, f.Settings)})
                              : std::string(),
                         saved.Records.empty(), RecordBytes(saved.Records)};
      },
  };
  CheckSavedRuns(dir.path(), prompt, window, cases);
}

// ---- Modify Signals --------------------------------------------------------------------------

TEST(SavedRunOptions, AModifySignalsStepRefusesOrRunsWhatTheSavedWindowShows) {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  // Column 1 is the time, and columns 2 and 3 give this window two signals to combine.
  const std::string data = WriteFilteringFile(dir / "data");
  const fs::path copy = dir / "data" / "b.dat";
  // Made once for the whole test, because two rows use it: the typed data file and the file added
  // in the dialog.
  fs::copy_file(data, copy);

  // Leaves the window as Prepare set it, for the rows that need nothing more before the run.
  const auto plain = [](TFormModifySignal&) {};
  // Like the Filtering set-up, this ticks two boxes by a blind click and so relies on both
  // starting unticked.
  const auto calibrated = [](TFormModifySignal& f) {
    f.CheckBoxIncludeCalib->click();
    Type(f.EditGauge1CalibCoef, "2*X");
    f.CheckBoxCustomOffset->click();
    Type(f.EditOffset, "0.1");
  };
  // Here the details are chosen by a position in DetailsButtons, so the numbers in the table
  // depend on the order of that array.
  const auto details = [](std::size_t Button, const char* Cell) {
    return [=](TFormModifySignal& f) {
      f.ExecDialog = [Cell](QDialog* d) {
        auto* grid = dynamic_cast<TShowDetailsDialog*>(d);
        ASSERT_NE(grid, nullptr);
        grid->StringGridViewDetails->SetCells(1, 0, Cell);
        grid->Button1->click();
      };
      f.ShowDetailsClick(f.DetailsButtons[Button]);
      f.ExecDialog = {};
    };
  };

  using TForm = TFormModifySignal;
  // The calibration and offset cells hold two values, such as "4*X;5*X", because two channels are
  // read. The channel rows swap "2;3" to "3;2", so the same columns in another order must count as
  // a change too.
  const std::vector<TSavedRunCase<TForm>> cases = {
      {"nothing changed", plain, {}},
      {"Include Calibration ticked", plain, [](TForm& f) { f.CheckBoxIncludeCalib->click(); }},
      {"Include Calibration cleared", calibrated,
       [](TForm& f) { f.CheckBoxIncludeCalib->click(); }},
      {"Custom Offset ticked", plain, [](TForm& f) { f.CheckBoxCustomOffset->click(); }},
      {"Custom Offset cleared", calibrated, [](TForm& f) { f.CheckBoxCustomOffset->click(); }},
      {"calibration typed", calibrated, [](TForm& f) { Type(f.EditGauge1CalibCoef, "3*X"); }},
      {"offset typed", calibrated, [](TForm& f) { Type(f.EditOffset, "0.2"); }},
      {"calibration in the details", calibrated, details(3, "4*X;5*X")},
      {"offset in the details", calibrated, details(4, "0.3;0.4")},
      {"head lines typed", plain, [](TForm& f) { Type(f.EditNoHeadlines, "2"); }},
      {"head lines in the details", plain, details(0, "3")},
      {"channels typed", plain, [](TForm& f) { Type(f.EditGauge1CoulumnNo, "3;2"); }},
      {"channels in the details", plain, details(1, "3;2")},
      {"sample frequency typed", plain, [](TForm& f) { Type(f.EditSampleFreq, "40"); }},
      {"sample frequency in the details", plain, details(2, "25")},
      {"modification function typed", plain, [](TForm& f) { Type(f.EditModificationEq, "X2-X3"); }},
      {"output extension typed", plain, [](TForm& f) { Type(f.EditDataFilesOut, ".other.dat"); }},
      {"data file typed", plain, [&](TForm& f) { Type(f.EditDataFiles, copy.string()); }},
      {"a file added in the dialog", plain,
       [&](TForm& f) {
         // Adds the copy and accepts the dialog by its own OK button, so the list of files changes
         // as it would for a user.
         f.ExecDialog = [&](QDialog* d) {
           auto* add = dynamic_cast<TFormAddFile*>(d);
           ASSERT_NE(add, nullptr);
           add->AddFilesAllowCompressed({copy.string()});
           add->ButtonOK->click();
         };
         f.BDataFilePathName->click();
         f.ExecDialog = {};
       }},
  };

  const TSavedRunWindow<TForm> window = {
      [&](TForm& f) {
        // The function X2+2*X3 weighs the two channels differently.
        f.TakeQueuedDataFiles({data});
        Type(f.EditGauge1CoulumnNo, "2;3");
        Type(f.EditSampleFreq, "50");
        Type(f.EditModificationEq, "X2+2*X3");
      },
      [](TForm& f) { f.ButtonGenerateModifiedSignalClick(); },
      [](TForm& f) {
        // Success is judged by the records themselves: one data file must give exactly one. The
        // count is printed if it does not.
        if (f.Model.Records.size() == 1U) return testing::AssertionSuccess();
        return testing::AssertionFailure() << f.Model.Records.size() << " records, not 1";
      },
      [](TForm& f) { return RecordBytes(f.Model.Records); },
      "m.mgp",
      [](const std::string& Bytes, TForm& f) {
        // Here the model itself holds the records, so it is both the inputs to check and the
        // source of the kept records.
        TModifySignalModel saved;
        TModifyProjectOpen open;
        ReadModifyProject(Bytes, 0, saved, open);
        TModifySignalModel shown = saved;
        // A negative index means that no data file is missing. The inputs are checked only then,
        // as && stops at the first false.
        const bool runs = FirstMissingModifyFile(shown) < 0 && !CheckModifyInputs(shown).Error();
        TModifySignalResultsInputArray wouldRun;
        // Fills one record per file in list order, so two files give two records. With runs false
        // the loop does not start and the array stays empty.
        for (std::int32_t k = 0; runs && k < shown.Files().NoDataFiles(); ++k)
          wouldRun.push_back(FillModifyInputRecord(shown, k, f.Settings));
        return TSavedRun{runs, runs ? RecordBytes(wouldRun) : std::string(), saved.Records.empty(),
                         RecordBytes(saved.Records)};
      },
  };
  // Each row saves to the same project name, so a later row replaces the project of the one before
  // it.
  CheckSavedRuns(dir.path(), prompt, window, cases);
}

}  // namespace
