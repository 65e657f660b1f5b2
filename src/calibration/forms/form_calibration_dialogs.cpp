/*
 * Shows one kind of per-file value in a grid, one row per data file, and writes the edited cells
 * back to the owner's model. The constructor fills the grid from the model and Apply reads it
 * back, stopping at the first cell it refuses. The variable number given to the constructor picks
 * both the model vector and the owner's edit that sums the column up. That edit gets the common
 * value, or "See Details" when the files differ. The second dialog just holds three texts and
 * leaves storing them to whoever opened it.
 */
#include "calibration/forms/form_calibration_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "calibration/forms/form_wave_gauge_calibrator.h"
#include "presentation/list_rules.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The position counts from zero but is shown from one: pos 1 gives "Position 2 - Time [s]".
std::string TitleOf(TFormWaveGaugeCalibrator* f, int var, int pos) {
  switch (var) {
    case 1:
      return f->LabelNumberOfHeadLines->text().toStdString();
    case 2:
      return f->LabelGaugeChannelNo->text().toStdString();
    case 5:
      return f->LabelSampleFreq->text().toStdString();
    default:
      return "Position " + std::to_string(pos + 1) + " - Time [s]";
  }
}

// pos and end matter only in the default case, so callers may pass any position for the other
// variables.
QLineEdit* EditOf(TFormWaveGaugeCalibrator* f, int var, int pos, bool end) {
  switch (var) {
    case 1:
      return f->EditNoHeadlines;
    case 2:
      return f->EditGaugeChannelNo;
    case 5:
      return f->EditSampleFreq;
    default:
      return end ? f->EditPosTimeEndArray[static_cast<std::size_t>(pos)]
                 : f->EditPosTimeStartArray[static_cast<std::size_t>(pos)];
  }
}

// Cuts after the last separator of either kind: "/d/a.dat" gives "a.dat", and a name without a
// separator comes back whole.
std::string FileNamePart(const std::string& Path) {
  const std::size_t cut = Path.find_last_of("/\\");
  return cut == std::string::npos ? Path : Path.substr(cut + 1);
}

}  // namespace

TFormShowDetailsWaveGaugeCalibrator::TFormShowDetailsWaveGaugeCalibrator(
    TFormWaveGaugeCalibrator* Owner, int Var, int Position)
    : TShowDetailsDialog(
          Owner, "FormShowDetailsWaveGaugeCalibrator", TitleOf(Owner, Var, Position),
          [Owner, Var, Position](const std::string& t) {
            // end is false here, so for position times this reaches the start edit; Apply writes
            // the end edit itself.
            SetEditText(EditOf(Owner, Var, Position, false), t);
          },
          [Owner] { Owner->EditChange(); }),
      form_(Owner),
      var_(Var),
      pos_(Position) {
  TVelmarStringGrid* g = StringGridViewDetails;
  const int n = form_->Model.NoDataFiles;
  g->SetRowCount(n);
  g->SetColCount(var_ == 19 ? 3 : 2);
  for (int f = 0; f < n; ++f) {
    const std::size_t k = static_cast<std::size_t>(f);
    std::string value;
    switch (var_) {
      case 1:
        // A vector with fewer entries than there are files gives an empty cell instead of an
        // access past its end.
        value = k < form_->Model.HeadLineNo.size() ? IntToStr(form_->Model.HeadLineNo[k]) : "";
        break;
      case 2: {
        // The numbers are joined by semicolons, so channels 1 and 3 show as "1;3".
        if (k < form_->Model.GaugeChannelNo.size())
          for (std::size_t i = 0; i < form_->Model.GaugeChannelNo[k].size(); ++i)
            value += (i ? ";" : "") + IntToStr(form_->Model.GaugeChannelNo[k][i]);
        break;
      }
      case 5:
        value =
            k < form_->Model.SampleFreq.size() ? FloatToStrGeneral(form_->Model.SampleFreq[k]) : "";
        break;
      default:
        // No size check here: both time rows of this position must hold an entry for each data
        // file.
        value = FloatToStrGeneral(form_->Model.PosTimeStart[static_cast<std::size_t>(pos_)][k]);
        g->SetCells(2, f,
                    FloatToStrGeneral(form_->Model.PosTimeEnd[static_cast<std::size_t>(pos_)][k]));
        break;
    }
    SetDetailsRow(f, form_->Model.DataFileNames[k], value);
  }
  connect(Button1, &QPushButton::clicked, this, [this] {
    if (Apply()) accept();
  });
}

// Goes through the files in order and returns at the first refused cell, so the owner's edit is
// summed up only after a full pass.
bool TFormShowDetailsWaveGaugeCalibrator::Apply() {
  TVelmarStringGrid* g = StringGridViewDetails;
  const int n = form_->Model.NoDataFiles;
  bool changed = false;
  for (int f = 0; f < n; ++f) {
    const std::size_t k = static_cast<std::size_t>(f);
    // The name column is rewritten from the model, so typing into it has no effect.
    g->SetCells(0, f, FileNamePart(form_->Model.DataFileNames[k]));
    const std::string cell = ReplaceCommas(g->Cells(1, f));
    if (var_ == 1) {
      const auto v = TryStrToInt(cell);
      if (!v) {
        UiPrompt().Tell("Not a valid integer", TPromptKind::Error);
        g->SetCells(1, f, IntToStr(form_->Model.HeadLineNo[k]));
        return false;
      }
      changed |= *v != form_->Model.HeadLineNo[k];
      form_->Model.HeadLineNo[k] = *v;
    } else if (var_ == 2) {
      // Channel lists are not compared with the stored ones; applying them counts as a change.
      changed = true;
      const TDataFileTestParameters& p = form_->Model.FilesTestParameters[k];
      TDynamicVectorInteger nos;
      TDynamicVectorInteger table;
      for (const auto& c : p.Channel) table.push_back(c.ChannelNo);
      // The cell goes in as typed, without the comma replacement used for numbers. On an error its
      // text stays in the grid to be corrected.
      const TListCellResult r =
          ReadChannelListCell(g->Cells(1, f), {p.TotalChanNo, p.FormatDataFile, table}, nos);
      if (r.Error()) {
        UiPrompt().Tell(r.Message, TPromptKind::Warning);
        return false;
      }
      form_->Model.GaugeChannelNo[k] = nos;
    } else {
      const int cols = var_ == 19 ? 2 : 1;
      for (int c = 1; c <= cols; ++c) {
        // A reference, so the comparison, the restored cell and the store below all address the
        // same model element.
        double& stored = var_ == 5 ? form_->Model.SampleFreq[k]
                         : c == 1  ? form_->Model.PosTimeStart[static_cast<std::size_t>(pos_)][k]
                                   : form_->Model.PosTimeEnd[static_cast<std::size_t>(pos_)][k];
        const auto v = TryTypedStrToFloat(c == 1 ? cell : ReplaceCommas(g->Cells(c, f)));
        if (!v) {
          UiPrompt().Tell("Not a valid floating point", TPromptKind::Error);
          g->SetCells(c, f, FloatToStrGeneral(stored));
          return false;
        }
        changed |= *v != stored;
        stored = *v;
      }
    }
  }
  // Called once after the last row, because a change discards the measured positions.
  if (changed) form_->EditChange();
  const int columns = var_ == 19 ? 2 : 1;
  for (int c = 1; c <= columns; ++c) {
    bool same = true;
    for (int f = 1; f < n; ++f) {
      if (var_ == 2) {
        same &= g->Cells(c, f) == g->Cells(c, 0);
      } else {
        // Numbers are compared by value, so "50" and "50.0" count as equal. With a single file the
        // loop does not run and its cell is copied.
        const auto a = TryStrToFloat(ReplaceCommas(g->Cells(c, f)));
        const auto b = TryStrToFloat(ReplaceCommas(g->Cells(c, 0)));
        same &= a && b && *a == *b;
      }
    }
    SetEditText(EditOf(form_, var_, pos_, c == 2), same ? g->Cells(c, 0) : "See Details");
  }
  return true;
}

TFormCalibrationReportOptions::TFormCalibrationReportOptions(QWidget* parent) : QDialog(parent) {
  setObjectName("FormCalibrationReportOptions");
  setWindowTitle("Report Options");
  AddHelpKey(this, "calibration.html#ReportOptions");
  auto* root = new QVBoxLayout(this);
  auto* box = new QGroupBox(this);
  box->setObjectName("GroupBox1");
  auto* grid = new QGridLayout(box);
  const auto row = [&](int r, const char* name, const char* label) {
    auto* l = new QLabel(label, box);
    auto* e = new QLineEdit(box);
    e->setObjectName(name);
    e->setMinimumWidth(281);
    grid->addWidget(l, r, 0);
    grid->addWidget(e, r, 1);
    return e;
  };
  EditQROptionsProjectTitle = row(0, "EditQROptionsProjectTitle", "Project title");
  EditQROptionsDrawnBy = row(1, "EditQROptionsDrawnBy", "Drawn by");
  EditQROptionsRemarks = row(2, "EditQROptionsRemarks", "Remarks");
  root->addWidget(box);
  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setObjectName("ButtonOK");
  root->addWidget(ButtonOK, 0, Qt::AlignHCenter);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
}
