/*
 * Runs a reflection analysis as a post-analysis step and writes its text tables. The step kind
 * carries three callbacks: one runs the worker on the project's single input record, one checks
 * the step project, and one finds the layout of the stored data file. The run callback owns the
 * records and passes the worker pointers into them; the same records then go to the table export
 * and the report. The wave type (0 irregular, 1 regular, 2 bichromatic) decides which result
 * record exists, and with it which tables can be written.
 */
#include "analysis/reflection/reflection_post_steps.h"

#include <optional>
#include <utility>

#include "analysis/reflection/reflection_project.h"
#include "analysis/reflection/reflection_streams.h"
#include "analysis/shared/post_tables.h"
#include "types/number_text.h"
#include "types/project_stream.h"

using namespace post_tables;

void ExportReflectionResults(const TPostExportContext& Ctx,
                             const TReflectionAnalysisResultsInputRecord& In,
                             const TReflectionAnalysisIrregularResultsOutputRecord* Irregular,
                             const TReflectionAnalysisRegularResultsOutputRecord* Regular,
                             const TReflectionAnalysisBichromaticResultsOutputRecord* Bichromatic) {
  const auto& o = Ctx.Options;
  const std::string& file = Ctx.DataFileName;
  if (In.WaveType == 0 && Irregular) {
    const auto& r = *Irregular;
    // The worker's down-sampling step is worked out again from the input, because both the
    // frequency step of the spectrum and the time step of the exported series depend on it.
    const std::int32_t s =
        PostDownSamplingStep(In.EnableDownSampling, In.SampleFreq, In.DownSamplingFrequency);
    WriteGatedTable(
        Ctx, o.ExportFreqDomain1, r.SuccesfullFreqDomain, o.ExportFreqDomainFileName1, kFreqTable,
        true, [&](TPostTable& t) {
          TRow row;
          row.Text(file).G4(r.TotalReflectionCoef).G4(r.SpectralI.Hm0).G4(r.SpectralI.Tp);
          row.G4(r.SpectralI.T_10)
              .G4(r.SpectralI.T01)
              .G4(r.SpectralI.T02)
              .G4(r.SpectralI.SpectrumWidth4);
          row.G4(r.SpectralI.SpectrumWidth2).G4(r.SpectralI.WavePower);
          t.Line(row.Last(r.CommentsFreqDomain));
        });
    if (o.ExportFreqDomain2 && r.SuccesfullFreqDomain) {
      // The spectrum table needs a frequency step for its first column. When none can be derived,
      // a failure is noted and only this table is left out; the time-domain tables below are still
      // written.
      const auto df = SpectrumStep(In.SampleFreq, s, In.LengthScale, r.DataNoInFFTBlock);
      if (!df)
        Ctx.Failures.push_back("Export Incident Spectrum: the frequency step is not defined");
      else
        WriteGatedTable(Ctx, true, true, o.ExportFreqDomainFileName2, "Export Incident Spectrum",
                        false, [&](TPostTable& t) { SpectrumTable(t, r.IncidentArray, *df); });
    }
    WriteGatedTable(Ctx, o.ExportTimeDomain1, r.SuccesfullTimeDomain, o.ExportTimeDomainFileName1,
                    kTimeTable, true, [&](TPostTable& t) {
                      TRow row;
                      row.Text(file).Int(r.StatisticsI.NumOfWaves).G4(r.ReflectionCoefTimeDomain);
                      IncidentWaveStatistics(row, r);
                      t.Line(row.Last(r.CommentsTimeDomain));
                    });
    WriteGatedTable(Ctx, o.ExportTimeDomain2, r.SuccesfullTimeDomain, o.ExportTimeDomainFileName2,
                    "Export Incident Individual Waves", false,
                    [&](TPostTable& t) { MatrixRows(t, r.ArrayWaveDistribution); });
    WriteGatedTable(Ctx, o.ExportTimeDomain3, r.SuccesfullTimeDomain, o.ExportTimeDomainFileName3,
                    "Export Incident and Reflected Time Series", false, [&](TPostTable& t) {
                      // Time step at prototype scale: samples kept times the model interval,
                      // stretched by the square root of the length scale. With s = 2, a length
                      // scale of 25 and 20 Hz it is 2 * 5 / 20 = 0.5 s.
                      const double step =
                          static_cast<double>(s) * std::sqrt(In.LengthScale) / In.SampleFreq;
                      TDynamicMatrix row(1, TDynamicVector(3));
                      for (std::size_t i = 0; i < r.EtaiArray.size(); ++i) {
                        // The incident series sets the number of rows; where the total series is
                        // shorter, its value counts as 0.
                        const double eta = i < r.EtaArray.size() ? r.EtaArray[i] : 0.0;
                        const double etai = r.EtaiArray[i];
                        // The third column, the reflected wave, is not stored in the result but
                        // formed as total minus incident elevation.
                        row[0] = {static_cast<double>(i) * step, etai, eta - etai};
                        MatrixRows(t, row);
                      }
                    });
  }
  if (In.WaveType == 1 && Regular) {
    const auto& r = *Regular;
    WriteGatedTable(Ctx, o.ExportFreqDomain1, r.Succesfull, o.ExportFreqDomainFileName1, kFreqTable,
                    true, [&](TPostTable& t) {
                      TRow row;
                      row.Text(file).G4(r.ReflectionCoefBoundWave);
                      for (double a : r.AmpBoundIFreqDomain) row.G4(a);
                      // Free amplitudes start at index 1, so the row holds one free value fewer
                      // than the list has, while the bound amplitudes above are written from index
                      // 0.
                      for (std::size_t i = 1; i < r.AmpFreeIFreqDomain.size(); ++i)
                        row.G4(r.AmpFreeIFreqDomain[i]);
                      t.Line(row.Last(r.Comments));
                    });
    if (o.ExportFreqDomain2 && r.Succesfull) {
      TDynamicMatrix rows;
      // The line spectrum is built before the table is opened, so an undefined one becomes a
      // failure message instead of an empty table.
      if (!PostLineSpectrum(r.AmpBoundIFreqDomain, r.WavePeriod, In.SampleFreq, In.LengthScale,
                            r.SpecErrorFreqDomain.size(), rows))
        Ctx.Failures.push_back(
            "Export Incident Bound Spectrum: no line spectrum is defined (wave frequency below "
            "the spectrum resolution)");
      else
        WriteGatedTable(Ctx, true, true, o.ExportFreqDomainFileName2,
                        "Export Incident Bound Spectrum", false, [&](TPostTable& t) {
                          for (const auto& p : rows) TwoColumns(t, p[0], p[1], true);
                        });
    }
    WriteGatedTable(Ctx, o.ExportTimeDomain1, r.Succesfull, o.ExportTimeDomainFileName1, kTimeTable,
                    true, [&](TPostTable& t) {
                      TRow row;
                      row.Text(file).G4(r.ReflectionCoefBoundWave).G4(r.WavePeriod);
                      row.G4(r.StatisticsI.Htotal)
                          .G4(r.StatisticsI.Hbound)
                          .G4(r.StatisticsI.Hfree)
                          .G4(r.StatisticsI.Skewness_beta1);
                      row.G4(r.StatisticsI.Kutosis_beta2)
                          .G4(r.StatisticsI.Atiltness_beta3)
                          .G4(r.StatisticsI.EtaMin);
                      row.G4(r.StatisticsI.EtaMax);
                      t.Line(row.Last(r.Comments));
                    });
    WriteGatedTable(Ctx, o.ExportTimeDomain2, r.Succesfull, o.ExportTimeDomainFileName2,
                    "Export Incident Bound Elevation", false, [&](TPostTable& t) {
                      // The bound elevation is laid out in steps of a thousandth of the wave
                      // period: a period of 2 s gives rows 0.002 s apart.
                      const double step = r.WavePeriod / 1000.0;
                      for (std::size_t i = 0; i < r.EtaBoundIArray.size(); ++i)
                        TwoColumns(t, step * static_cast<double>(i), r.EtaBoundIArray[i], false);
                    });
  }
  if (In.WaveType == 2 && Bichromatic) {
    const auto& r = *Bichromatic;
    WriteGatedTable(Ctx, o.ExportFreqDomain1, r.Succesfull, o.ExportFreqDomainFileName1, kFreqTable,
                    true, [&](TPostTable& t) {
                      const auto& B = r.AmpBoundIFreqDomain;
                      const auto& F = r.AmpFreeIFreqDomain;
                      const auto& T = r.AmpTotalIFreqDomain;
                      // The column counts of the first two rows are printed as one "n;n1" text and
                      // tell a reader of the table how many amplitude columns follow. Empty
                      // matrices give 0, and n alone drives the loops below.
                      const std::size_t n = B.empty() ? 0 : B[0].size();
                      const std::size_t n1 = B.size() > 1 ? B[1].size() : 0;
                      TRow row;
                      row.Text(file).G4(r.ReflectionCoefBoundWave);
                      row.Text(IntToStr(static_cast<std::int64_t>(n)) + ";" +
                               IntToStr(static_cast<std::int64_t>(n1)));
                      row.G4(r.WavePeriod1).G4(r.WavePeriod2);
                      // Each of the two primary lines gives its bound amplitude at index 0, then
                      // bound, free and total for each higher index. With n = 3 that is 1 + 2 * 3
                      // = 7 values per line, 14 for both.
                      for (std::size_t line = 0; line < 2; ++line)
                        for (std::size_t i = 0; i < n; ++i) {
                          row.G4(At(B, line, i));
                          if (i > 0) row.G4(At(F, line, i)).G4(At(T, line, i));
                        }
                      const auto component = [&](std::size_t line) {
                        row.G4(At(B, line, 0)).G4(At(F, line, 0)).G4(At(T, line, 0));
                      };
                      // The interaction components follow the primary lines: rows 2 and 3 from n =
                      // 2 on, rows 4 to 7 from n = 3 on, three values each. For n = 3 this adds 6
                      // * 3 = 18 columns, so the row's width changes with n.
                      if (n >= 2) component(2), component(3);
                      if (n >= 3) component(4), component(5), component(6), component(7);
                      t.Line(row.Last(r.Comments));
                    });
    WriteGatedTable(Ctx, o.ExportTimeDomain1, r.Succesfull, o.ExportTimeDomainFileName1, kTimeTable,
                    true, [&](TPostTable& t) {
                      TRow row;
                      row.Text(file).Int(r.StatisticsI.NumOfWaves).G4(r.ReflectionCoefBoundWave);
                      IncidentWaveStatistics(row, r);
                      t.Line(row.Last(r.Comments));
                    });
    WriteGatedTable(Ctx, o.ExportTimeDomain2, r.Succesfull, o.ExportTimeDomainFileName2,
                    "Export Incident Bound Elevation", false, [&](TPostTable& t) {
                      const double step = std::sqrt(In.LengthScale) / In.SampleFreq;
                      // One single-row matrix is refilled for each sample, so the rows get the
                      // number format of MatrixRows without a second copy of the whole series.
                      TDynamicMatrix row(1, TDynamicVector(2));
                      for (std::size_t i = 0; i < r.EtaBoundIArray.size(); ++i) {
                        row[0] = {static_cast<double>(i) * step, r.EtaBoundIArray[i]};
                        MatrixRows(t, row);
                      }
                    });
  }
}

TPostStepKind ReflectionStepKind(TReflectionWorker Worker) {
  // One step kind serves two step types; the wave type of the record, not the step type, picks the
  // branch when it runs.
  TPostStepKind k = PostStepKind({post_step::kReflectionIrregular, post_step::kReflectionRegular},
                                 "Reflection", kReflectionStepProjectType);
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    TReflectionPostRecords recs;
    auto& in = run.ReadOne(
        recs.ReflectionAnalysisResultsInputArray,
        [](auto& s, auto& a, double v) { ReadTReflectionAnalysisResultsInputArray(s, a, v); });
    // The step's own input file takes the place of the file name stored in the project, before the
    // worker sees the record.
    in.FileName = run.Input;
    auto& irr = recs.ReflectionAnalysisIrregularResultsOutputArray;
    auto& reg = recs.ReflectionAnalysisRegularResultsOutputArray;
    auto& bic = recs.ReflectionAnalysisBichromaticResultsOutputArray;
    TReflectionResults out;
    std::optional<TPostReportKind> kind;
    // Exactly one result record is created and lent to the worker by pointer. The arrays must not
    // be resized after this, or the pointer in `out` would dangle.
    if (in.WaveType == 0)
      irr.assign(1, {}), out.Irregular = &irr[0], kind = TPostReportKind::Reflection;
    if (in.WaveType == 1)
      reg.assign(1, {}), out.Regular = &reg[0], kind = TPostReportKind::ReflectionRegular;
    if (in.WaveType == 2)
      bic.assign(1, {}), out.Bichromatic = &bic[0], kind = TPostReportKind::ReflectionBichromatic;
    if (!kind) AddPostStepText(run.Outcome.Text, "Unknown wave type " + IntToStr(in.WaveType));
    // With an unknown wave type `kind` is empty and the worker is not called; the step still goes
    // through FinishAnalysis, as failed.
    const bool ok = kind && run.RunWorker([&] { return worker(in, out); });
    std::string errors;
    if (out.Irregular) {
      AddPostStepText(errors, out.Irregular->ErrorStrFreqDomain);
      AddPostStepText(errors, out.Irregular->ErrorStrTimeDomain);
    }
    if (out.Regular) AddPostStepText(errors, out.Regular->ErrorStr);
    if (out.Bichromatic) AddPostStepText(errors, out.Bichromatic->ErrorStr);
    // The export callback and the records refer to locals of this function, so they can be used
    // only until it returns.
    run.FinishAnalysis(
        ok, errors,
        [&](const TPostExportContext& ctx) {
          ExportReflectionResults(ctx, in, out.Irregular, out.Regular, out.Bichromatic);
        },
        kind, recs);
  };
  k.CheckProject = [](TMyFileStream& s, double v, std::int32_t) {
    TReflectionAnalysisResultsInputArray a;
    ReadTReflectionAnalysisResultsInputArray(s, a, v);
    TStepProjectCheck c = OneStepProjectRecord(a.size());
    // The record is looked at only after the count check has passed, as a[0] needs one. Wave types
    // 1 and 2 both map to the regular step, since the bichromatic analysis has no type of its own.
    if (c.Valid)
      c.MGPType =
          a[0].WaveType == 0 ? post_step::kReflectionIrregular : post_step::kReflectionRegular;
    return c;
  };
  // Format, channels and rate from the one input record; the time column from the project's file
  // description after the records (unknown when the rest cannot be read).
  k.StoredFile = [](TMyFileStream& s, double v, std::int32_t) {
    // The section begins with the input records, so they can be read alone first; the position is
    // kept to read the whole section again from its start.
    const std::int64_t section = s.Position();
    TReflectionAnalysisResultsInputArray a;
    ReadTReflectionAnalysisResultsInputArray(s, a, v);
    if (a.size() != 1) return TPostDataFileLayout{};
    TPostDataFileLayout l = AnalysedDataFileLayout(a[0]);
    // This second reading only adds the time column. If it throws, the layout found from the input
    // record is still returned.
    try {
      s.SetPosition(section);
      TReflectionProject P;
      ReadReflectionSection(s, P, v, "", {});
      const auto& files = P.Inputs.FilesTestParameters;
      // A leading time column is reported only for ASCII files, whatever flag is stored for other
      // formats.
      if (files.size() == 1) l.TimeColumn = l.Format == "ASCII" && files[0].FirstColumnTime;
    } catch (const std::exception&) {
    }
    return l;
  };
  return k;
}
