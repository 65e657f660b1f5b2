/*
 * Turns one stored 3D wave analysis into text tables and a report. WaveAnalysis3DStepKind builds
 * the description of the step: its Run callback reads the input record, lets the worker fill an
 * output record and passes both on to FinishAnalysis, with Export3DWaveAnalysisResults as the
 * table writer. Two further callbacks read the same project array, one to check it and one to tell
 * the layout of the data file. The BDM and MLM results share one output record, but each has its
 * own success flag, error text and pair of tables.
 */
#include "analysis/directional/directional_post_steps.h"

#include <optional>
#include <utility>

#include "analysis/directional/directional_streams.h"
#include "analysis/shared/post_tables.h"
#include "types/number_text.h"
#include "types/project_stream.h"

using namespace post_tables;

// The FreqDomain options steer the BDM tables and the TimeDomain options the MLM tables. Each pair
// depends on its own success flag, so a failed MLM calculation does not hold back the BDM tables.
void Export3DWaveAnalysisResults(const TPostExportContext& Ctx,
                                 const T3DWaveAnalysisResultsInputRecord& In,
                                 const T3DWaveAnalysisResultsOutputRecord& Out) {
  const auto& o = Ctx.Options;
  const std::string& file = Ctx.DataFileName;
  const auto& r = Out;
  const std::int32_t s =
      PostDownSamplingStep(In.EnableDownSampling, In.SampleFreq, In.DownSamplingFrequency);
  // Tests both gates before it works out the frequency step, so an undefined step is noted as a
  // failure just for a spectrum that was asked for and calculated. WriteGatedTable therefore gets
  // true for both gates.
  const auto spectrum = [&](bool wanted, bool ok, const std::string& tmpl,
                            const std::string& caption, const TDynamicVectorSingle& values) {
    if (!wanted || !ok) return;
    const auto df = SpectrumStep(In.SampleFreq, s, In.LengthScale, r.DataNoInFFTBlock);
    if (!df) {
      Ctx.Failures.push_back(caption + ": the frequency step is not defined");
      return;
    }
    WriteGatedTable(Ctx, true, true, tmpl, caption, false,
                    [&](TPostTable& t) { SpectrumTable(t, values, *df); });
  };
  WriteGatedTable(
      Ctx, o.ExportFreqDomain1, r.SuccesfullBDM, o.ExportFreqDomainFileName1,
      "Export Result Table (BDM Results)", true, [&](TPostTable& t) {
        TRow row;
        row.Text(file).G4(r.BDM_TotalReflectionCoef).G4(r.BDM_Hm0_I).G4(r.BDM_Tp_I);
        row.G4(r.BDM_T_10_I).G4(r.BDM_T01_I).G4(r.BDM_T02_I);
        row.G4(r.BDM_SpectrumWidth4_I).G4(r.BDM_SpectrumWidth2_I);
        row.G4(r.BDM_WavePower_I);
        row.Text(PostDirection(r.BDM_teta_I1)).Text(PostDirection(r.BDM_teta_I2));
        // The record holds no direction of level 3: level 2 again.
        row.Text(PostDirection(r.BDM_teta_I2)).Text(PostDirection(r.BDM_sigma_I1));
        row.Text(PostGeneral3(r.BDM_sigma_I2));
        row.Text(PostDirection(r.BDM_sigma_I3) + " (s = " + PostDirection(r.BDM_SI3) + ")");
        t.Line(row.Last(r.CommentsBDM));
      });
  spectrum(o.ExportFreqDomain2, r.SuccesfullBDM, o.ExportFreqDomainFileName2,
           "Export Incident Spectrum (BDM Results)", r.SeriesIncidentSpectraBDMArray);
  WriteGatedTable(Ctx, o.ExportTimeDomain1, r.SuccesfullMLM, o.ExportTimeDomainFileName1,
                  "Export Result Table (MLM Results)", true, [&](TPostTable& t) {
                    TRow row;
                    row.Text(file).G4(r.MLM_TotalReflectionCoef).G4(r.MLM_Hm0_I).G4(r.MLM_Tp_I);
                    row.G4(r.MLM_T_10_I).G4(r.MLM_T01_I).G4(r.MLM_T02_I);
                    row.G4(r.MLM_SpectrumWidth4_I).G4(r.MLM_SpectrumWidth2_I);
                    row.G4(r.MLM_WavePower_I);
                    t.Line(row.Last(r.CommentsMLM));
                  });
  spectrum(o.ExportTimeDomain2, r.SuccesfullMLM, o.ExportTimeDomainFileName2,
           "Export Incident Spectrum (MLM Results)", r.SeriesIncidentSpectraMLMArray);
}

TPostStepKind WaveAnalysis3DStepKind(TWaveAnalysis3DWorker Worker) {
  TPostStepKind k = PostStepKind({post_step::kWaveAnalysis3D}, "3D Wave Analysis",
                                 kWaveAnalysis3DStepProjectType);
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    // Owns the input and output arrays for the whole run. The export callback and the report still
    // use them, so recs has to outlive FinishAnalysis.
    TWaveAnalysis3DPostRecords recs;
    auto& in = run.ReadOne(recs.WaveAnalysis3DResultsInputArray, [](auto& s, auto& a, double v) {
      ReadT3DWaveAnalysisResultsInputArray(s, a, v);
    });
    // The run's input replaces the file name read from the project, and has to do so before the
    // worker gets the record.
    in.FileName = run.Input;
    auto& outArray = recs.WaveAnalysis3DResultsOutputArray;
    outArray.assign(1, {});
    const bool ok = run.RunWorker([&] { return worker(in, outArray[0]); });
    // Both texts are gathered whatever ok says, since one method can fail while the other has
    // results.
    std::string errors;
    AddPostStepText(errors, outArray[0].ErrorStrBDM);
    AddPostStepText(errors, outArray[0].ErrorStrMLM);
    run.FinishAnalysis(
        ok, errors,
        [&](const TPostExportContext& ctx) { Export3DWaveAnalysisResults(ctx, in, outArray[0]); },
        TPostReportKind::WaveAnalysis3D, recs);
  };
  k.CheckProject = [](TMyFileStream& s, double v, std::int32_t) {
    T3DWaveAnalysisResultsInputArray a;
    ReadT3DWaveAnalysisResultsInputArray(s, a, v);
    return OneStepProjectRecord(a.size(), post_step::kWaveAnalysis3D);
  };
  k.StoredFile = [](TMyFileStream& s, double v, std::int32_t) {
    T3DWaveAnalysisResultsInputArray a;
    ReadT3DWaveAnalysisResultsInputArray(s, a, v);
    // With a count other than one the default layout is returned, so a[0] is not touched on an
    // empty array.
    return a.size() == 1 ? AnalysedDataFileLayout(a[0]) : TPostDataFileLayout{};
  };
  return k;
}
