/*
 * Defines the post steps for wave elevations, forces, forces and moments, and run-up and run-down,
 * together with the export of their result tables. A step kind carries three callbacks. Run reads
 * the input record, sets its file name to the run's input, lets the given worker fill the output
 * records, gathers error texts and passes an export callback to FinishAnalysis. CheckProject
 * judges a project by its input records, and StoredFile recovers the layout of the data file it
 * was made for. Options choose the tables, and the per-channel exports skip channels not marked
 * successful.
 */
#include "analysis/timeseries/timeseries_post_steps.h"

#include <optional>
#include <utility>

#include "analysis/shared/post_tables.h"
#include "analysis/timeseries/load_streams.h"
#include "analysis/timeseries/timeseries_project.h"
#include "analysis/timeseries/timeseries_streams.h"
#include "types/number_text.h"
#include "types/project_stream.h"

using namespace post_tables;

namespace {

// Two layouts are mixed here: the frequency and time summaries are single tables with one row per
// successful channel, while spectra and individual waves go out as one table per channel. Each
// domain has its own success flag, so a channel can appear in one summary and be missing from the
// other.
void ExportIrregularElevation(
    const TPostExportContext& ctx, const TTimeSeriesAnalysisResultsInputWaveElevationRecord& in,
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh& out) {
  const auto& o = ctx.Options;
  if (o.ExportFreqDomain1)
    WriteFileTable(ctx, o.ExportFreqDomainFileName1, kFreqTable, [&](TPostTable& t) {
      for (std::size_t k = 0; k < out.size(); ++k) {
        const auto& r = out[k];
        if (!r.SuccesfullFreqDomain) continue;
        TRow row;
        // ChannelOf gets the loop index, not a count of written rows, so a channel keeps its
        // number when earlier ones were skipped.
        row.Text(ctx.DataFileName).Int(ChannelOf(in.Gauge1ChannelNo, k));
        row.G4(r.Hm0).G4(r.Tp).G4(r.T_10).G4(r.T01).G4(r.T02).G4(r.SpectrumWidth4);
        row.G4(r.SpectrumWidth2).G4(r.WavePower);
        t.Line(row.Last(r.CommentsFreqDomain));
      }
    });
  if (o.ExportFreqDomain2) {
    // The down sampling step goes into the frequency step of the spectrum together with the rate,
    // the length scale and the FFT block length. It is the same for the whole record, while the
    // block length is read per channel in the loop.
    const std::int32_t s =
        PostDownSamplingStep(in.EnableDownSampling, in.SampleFreq, in.DownSamplingFrequency);
    for (std::size_t k = 0; k < out.size(); ++k) {
      const auto& r = out[k];
      if (!r.SuccesfullFreqDomain) continue;
      const std::int32_t ch = ChannelOf(in.Gauge1ChannelNo, k);
      const auto df = SpectrumStep(in.SampleFreq, s, in.LengthScale, r.DataNoInFFTBlock);
      // Without a frequency step the spectrum has no axis. The channel is then noted in Failures
      // and the loop goes on, so one such channel does not keep the others from being written.
      if (!df) {
        ctx.Failures.push_back("Export Spectrum: the frequency step of channel " + IntToStr(ch) +
                               " is not defined");
        continue;
      }
      WriteChannelTable(ctx, o.ExportFreqDomainFileName2, "Export Spectrum", ch, false,
                        [&](TPostTable& t) { SpectrumTable(t, r.SpectraArray, *df); });
      // With an empty file name the loop ends after the first channel handed to WriteChannelTable;
      // channels passed over earlier by continue do not use up that turn. The other per-channel
      // loops in these exports follow the same rule.
      if (o.ExportFreqDomainFileName2.empty()) break;
    }
  }
  if (o.ExportTimeDomain1)
    WriteFileTable(ctx, o.ExportTimeDomainFileName1, kTimeTable, [&](TPostTable& t) {
      for (std::size_t k = 0; k < out.size(); ++k) {
        const auto& r = out[k];
        if (!r.SuccesfullTimeDomain) continue;
        TRow row;
        row.Text(ctx.DataFileName).Int(ChannelOf(in.Gauge1ChannelNo, k));
        WaveStatistics(row, r.Statistics);
        t.Line(row.Last(r.CommentsTimeDomain));
      }
    });
  if (o.ExportTimeDomain2)
    for (std::size_t k = 0; k < out.size(); ++k) {
      if (!out[k].SuccesfullTimeDomain) continue;
      WriteChannelTable(ctx, o.ExportTimeDomainFileName2, "Export Individual Waves",
                        ChannelOf(in.Gauge1ChannelNo, k), false,
                        [&](TPostTable& t) { MatrixRows(t, out[k].ArrayWaveDistribution); });
      if (o.ExportTimeDomainFileName2.empty()) break;
    }
}

// Unlike the irregular export, the summaries are also written channel by channel, each as a table
// with one row. A single success flag covers both domains, so a failed channel is missing from all
// four outputs.
void ExportRegularElevation(
    const TPostExportContext& ctx, const TTimeSeriesAnalysisResultsInputWaveElevationRecord& in,
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh& out) {
  const auto& o = ctx.Options;
  // The option sits in the loop condition, so a table that is switched off skips the loop
  // altogether.
  for (std::size_t k = 0; k < out.size() && o.ExportFreqDomain1; ++k) {
    const auto& r = out[k];
    if (!r.Succesfull) continue;
    const std::int32_t ch = ChannelOf(in.Gauge1ChannelNo, k);
    WriteChannelTable(ctx, o.ExportFreqDomainFileName1, kFreqTable, ch, true, [&](TPostTable& t) {
      TRow row;
      row.Text(ctx.DataFileName).Int(ch);
      for (double a : r.AmpFreqDomain) row.G4(a);
      t.Line(row.Last(r.Comments));
    });
    if (o.ExportFreqDomainFileName1.empty()) break;
  }
  for (std::size_t k = 0; k < out.size() && o.ExportFreqDomain2; ++k) {
    const auto& r = out[k];
    if (!r.Succesfull) continue;
    const std::int32_t ch = ChannelOf(in.Gauge1ChannelNo, k);
    TDynamicMatrix rows;
    // On success rows holds pairs that become the two columns written below. On failure the reason
    // is recorded and the next channel is tried, which also leaves the break at the end of the
    // loop unreached for this one.
    if (!PostLineSpectrum(r.AmpFreqDomain, r.WavePeriod, in.SampleFreq, in.LengthScale,
                          r.ErrorSpectrum.size(), rows)) {
      ctx.Failures.push_back("Export Spectrum: no line spectrum is defined for channel " +
                             IntToStr(ch) + " (wave frequency below the spectrum resolution)");
      continue;
    }
    WriteChannelTable(ctx, o.ExportFreqDomainFileName2, "Export Spectrum", ch, false,
                      [&](TPostTable& t) {
                        for (const auto& p : rows) TwoColumns(t, p[0], p[1], true);
                      });
    if (o.ExportFreqDomainFileName2.empty()) break;
  }
  for (std::size_t k = 0; k < out.size() && o.ExportTimeDomain1; ++k) {
    const auto& r = out[k];
    if (!r.Succesfull) continue;
    const std::int32_t ch = ChannelOf(in.Gauge1ChannelNo, k);
    WriteChannelTable(ctx, o.ExportTimeDomainFileName1, kTimeTable, ch, true, [&](TPostTable& t) {
      TRow row;
      row.Text(ctx.DataFileName).Int(ch).G4(r.WavePeriod).G4(r.H);
      row.G4(r.Skewness_beta1).G4(r.Kutosis_beta2).G4(r.Atiltness_beta3).G4(r.EtaMin);
      row.G4(r.EtaMax);
      t.Line(row.Last(r.Comments));
    });
    if (o.ExportTimeDomainFileName1.empty()) break;
  }
  for (std::size_t k = 0; k < out.size() && o.ExportTimeDomain2; ++k) {
    const auto& r = out[k];
    if (!r.Succesfull) continue;
    WriteChannelTable(ctx, o.ExportTimeDomainFileName2, "Export Elevation",
                      ChannelOf(in.Gauge1ChannelNo, k), false, [&](TPostTable& t) {
                        // Successive elevations lie a thousandth of the wave period apart: with a
                        // period of 2.0 the step is 0.002, entry 500 stands at 1.0 and entry 1000
                        // at one full period.
                        const double step = r.WavePeriod / 1000.0;
                        for (std::size_t i = 0; i < r.EtaArray.size(); ++i)
                          TwoColumns(t, step * static_cast<double>(i), r.EtaArray[i], false);
                      });
    if (o.ExportTimeDomainFileName2.empty()) break;
  }
}

// Follows the per-channel scheme of the regular export with two differences. The amplitude row has
// a varying number of columns, and the time step comes from the sampling rate, as the record
// carries two wave periods instead of one.
void ExportBichromaticElevation(
    const TPostExportContext& ctx, const TTimeSeriesAnalysisResultsInputWaveElevationRecord& in,
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh& out) {
  const auto& o = ctx.Options;
  for (std::size_t k = 0; k < out.size() && o.ExportFreqDomain1; ++k) {
    const auto& r = out[k];
    if (!r.Succesfull) continue;
    const std::int32_t ch = ChannelOf(in.Gauge1ChannelNo, k);
    WriteChannelTable(ctx, o.ExportFreqDomainFileName1, kFreqTable, ch, true, [&](TPostTable& t) {
      const auto& a = r.AmpFreqDomain;
      // The first row sets the column count; an empty matrix counts as 0, which keeps a[0] from
      // being read when there is no row.
      const std::size_t n = a.empty() ? 0 : a[0].size();
      TRow row;
      row.Text(ctx.DataFileName).Int(ch).Int(static_cast<std::int64_t>(n));
      row.G4(r.WavePeriod1).G4(r.WavePeriod2);
      for (std::size_t i = 0; i < n; ++i) row.G4(At(a, 0, i));
      for (std::size_t i = 0; i < n; ++i) row.G4(At(a, 1, i));
      // The row grows with n: one column gives 1 + 1 = 2 amplitudes, two give 2 + 2 + 2 = 6, and
      // three give 3 + 3 + 2 + 4 = 12. Because n is written ahead of them, a reader of the table
      // can tell how many values follow.
      if (n >= 2) row.G4(At(a, 2, 0)).G4(At(a, 3, 0));
      if (n >= 3) row.G4(At(a, 4, 0)).G4(At(a, 5, 0)).G4(At(a, 6, 0)).G4(At(a, 7, 0));
      t.Line(row.Last(r.Comments));
    });
    if (o.ExportFreqDomainFileName1.empty()) break;
  }
  // No spectrum table is defined for bichromatic waves: "Export Spectrum" writes nothing.
  for (std::size_t k = 0; k < out.size() && o.ExportTimeDomain1; ++k) {
    const auto& r = out[k];
    if (!r.Succesfull) continue;
    const std::int32_t ch = ChannelOf(in.Gauge1ChannelNo, k);
    WriteChannelTable(ctx, o.ExportTimeDomainFileName1, kTimeTable, ch, true, [&](TPostTable& t) {
      TRow row;
      row.Text(ctx.DataFileName).Int(ch);
      WaveStatistics(row, r.Statistics);
      t.Line(row.Last(r.Comments));
    });
    if (o.ExportTimeDomainFileName1.empty()) break;
  }
  for (std::size_t k = 0; k < out.size() && o.ExportTimeDomain2; ++k) {
    const auto& r = out[k];
    if (!r.Succesfull) continue;
    WriteChannelTable(ctx, o.ExportTimeDomainFileName2, "Export Elevation",
                      ChannelOf(in.Gauge1ChannelNo, k), false, [&](TPostTable& t) {
                        // Time scales with the square root of the length scale, so the rate is
                        // converted before it is inverted. A SampleFreq of 20 at LengthScale 25
                        // becomes 20 / 5 = 4 samples per second, a step of 0.25 s.
                        const double step = 1.0 / (in.SampleFreq / std::sqrt(in.LengthScale));
                        for (std::size_t i = 0; i < r.EtaArray.size(); ++i)
                          TwoColumns(t, static_cast<double>(i) * step, r.EtaArray[i], false);
                      });
    if (o.ExportTimeDomainFileName2.empty()) break;
  }
}

// The per-channel peak or event files of a load step.
template <typename Out, typename Pick>
void ChannelMatrices(const TPostExportContext& ctx, bool wanted, const std::string& tmpl,
                     const std::string& caption, const TDynamicVectorInteger& channels,
                     const Out& out, Pick pick) {
  // The caller's pick chooses the matrix from a channel's record, so forces and run-up share this
  // loop and its rules for failed channels and empty names.
  if (!wanted) return;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (!out[k].SuccesfullTimeDomain) continue;
    WriteChannelTable(ctx, tmpl, caption, ChannelOf(channels, k), false,
                      [&](TPostTable& t) { MatrixRows(t, pick(out[k])); });
    if (tmpl.empty()) break;
  }
}

// The data file a time series step project was made for: format, channels and rate from its one
// input record, the time column from the project's file description, which the section holds
// after the records (unknown when the rest of the section cannot be read). The stream stands
// after the data type, the section's first item.
template <typename Array, typename Reader>
TPostDataFileLayout TimeSeriesStoredFile(TMyFileStream& s, double v, Reader read) {
  // Must be taken before the first read moves the stream. Going back four bytes reaches the data
  // type again, where the second pass below has to start.
  const std::int64_t section = s.Position() - 4;
  Array a;
  read(s, a, v);
  // With no record, or with several, there is no single data file to describe, so a default layout
  // is returned.
  if (a.size() != 1) return {};
  // Built ahead of the try block, so format, channels and rate survive when the longer read below
  // throws.
  TPostDataFileLayout l = AnalysedDataFileLayout(a[0]);
  try {
    // Second pass over the same bytes, this time through the whole section, because the file
    // description comes after the records. The stream is not put back afterwards, so a caller that
    // reads on has to position it itself.
    s.SetPosition(section);
    TTimeSeriesProject P;
    ReadTimeSeriesSection(s, P, v, "", {});
    const auto& files = P.Model.Inputs.FilesTestParameters;
    // A time column is reported just for ASCII data whose description says the first column is
    // time. With any other number of files than one, TimeColumn keeps the value it got from
    // AnalysedDataFileLayout.
    if (files.size() == 1) l.TimeColumn = l.Format == "ASCII" && files[0].FirstColumnTime;
  } catch (const std::exception&) {
  }
  return l;
}

}  // namespace

void ExportElevationResults(
    const TPostExportContext& Ctx, const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh* Irregular,
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh* Regular,
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh* Bichromatic) {
  // The wave type and the pointer must agree: 0 needs Irregular, 1 Regular and 2 Bichromatic. A
  // null pointer for the matching type, or a wave type outside this range, writes nothing.
  if (In.WaveType == 0 && Irregular) ExportIrregularElevation(Ctx, In, *Irregular);
  if (In.WaveType == 1 && Regular) ExportRegularElevation(Ctx, In, *Regular);
  if (In.WaveType == 2 && Bichromatic) ExportBichromaticElevation(Ctx, In, *Bichromatic);
}

// The first time domain option gives one table with a row per successful channel, the second and
// third give the min and max peaks per channel. ForceStatistics also builds the force row of
// ExportForceMomentResults, so a change to its columns shows in both exports.
void ExportForceResults(const TPostExportContext& Ctx,
                        const TTimeSeriesAnalysisResultsInputForceRecord& In,
                        const TTimeSeriesAnalysisResultsOutputForceArrayCh& Out) {
  const auto& o = Ctx.Options;
  if (o.ExportTimeDomain1)
    WriteFileTable(Ctx, o.ExportTimeDomainFileName1, kTimeTable, [&](TPostTable& t) {
      for (std::size_t k = 0; k < Out.size(); ++k) {
        const auto& r = Out[k];
        if (!r.SuccesfullTimeDomain) continue;
        TRow row;
        row.Text(Ctx.DataFileName).Int(ChannelOf(In.Gauge1ChannelNo, k));
        row.Int(r.NumOfMinPeaks).Int(r.NumOfMaxPeaks);
        ForceStatistics(row, r);
        t.Line(row.Last(r.CommentsTimeDomain));
      }
    });
  // The lambda names its return type as a reference because plain deduction would return the peak
  // matrix by value and copy it for each channel.
  ChannelMatrices(Ctx, o.ExportTimeDomain2, o.ExportTimeDomainFileName2, "Export Min Peaks",
                  In.Gauge1ChannelNo, Out,
                  [](const auto& r) -> const TDynamicMatrix& { return r.MinForceArray; });
  ChannelMatrices(Ctx, o.ExportTimeDomain3, o.ExportTimeDomainFileName3, "Export Max Peaks",
                  In.Gauge1ChannelNo, Out,
                  [](const auto& r) -> const TDynamicMatrix& { return r.MaxForceArray; });
}

// The result is a single record without channels, and one success flag goes to all six tables. The
// frequency domain options carry the moments and the time domain options the forces, so the option
// names do not tell what is written: ExportFreqDomain2 gives the min moment peaks,
// ExportTimeDomain2 the min force peaks.
void ExportForceMomentResults(const TPostExportContext& Ctx,
                              const TTimeSeriesAnalysisResultsOutputForceMomentRecord& Out) {
  const auto& o = Ctx.Options;
  const bool ok = Out.SuccesfullTimeDomain;
  WriteGatedTable(Ctx, o.ExportFreqDomain1, ok, o.ExportFreqDomainFileName1,
                  "Export Result Table (Moments)", true, [&](TPostTable& t) {
                    TRow row;
                    row.Text(Ctx.DataFileName).Int(Out.NumOfMinPeaksMoments);
                    row.Int(Out.NumOfMaxPeaksMoments);
                    MomentStatistics(row, Out);
                    t.Line(row.Last(Out.CommentsMoments));
                  });
  WriteGatedTable(Ctx, o.ExportFreqDomain2, ok, o.ExportFreqDomainFileName2,
                  "Export Min Peaks (Moments)", false,
                  [&](TPostTable& t) { MatrixRows(t, Out.MinMomentArray); });
  WriteGatedTable(Ctx, o.ExportFreqDomain3, ok, o.ExportFreqDomainFileName3,
                  "Export Max Peaks (Moments)", false,
                  [&](TPostTable& t) { MatrixRows(t, Out.MaxMomentArray); });
  WriteGatedTable(Ctx, o.ExportTimeDomain1, ok, o.ExportTimeDomainFileName1,
                  "Export Result Table (Forces)", true, [&](TPostTable& t) {
                    TRow row;
                    row.Text(Ctx.DataFileName).Int(Out.NumOfMinPeaksForces);
                    row.Int(Out.NumOfMaxPeaksForces);
                    ForceStatistics(row, Out);
                    t.Line(row.Last(Out.CommentsForces));
                  });
  WriteGatedTable(Ctx, o.ExportTimeDomain2, ok, o.ExportTimeDomainFileName2,
                  "Export Min Peaks (Forces)", false,
                  [&](TPostTable& t) { MatrixRows(t, Out.MinForceArray); });
  WriteGatedTable(Ctx, o.ExportTimeDomain3, ok, o.ExportTimeDomainFileName3,
                  "Export Max Peaks (Forces)", false,
                  [&](TPostTable& t) { MatrixRows(t, Out.MaxForceArray); });
}

// Mirrors the force export, with the number of waves where the force row has its two peak counts.
// In supplies the channel numbers only; the values come from Out.
void ExportRunUpDownResults(const TPostExportContext& Ctx,
                            const TTimeSeriesAnalysisResultsInputRunUpDownRecord& In,
                            const TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Out) {
  const auto& o = Ctx.Options;
  if (o.ExportTimeDomain1)
    WriteFileTable(Ctx, o.ExportTimeDomainFileName1, kTimeTable, [&](TPostTable& t) {
      for (std::size_t k = 0; k < Out.size(); ++k) {
        const auto& r = Out[k];
        if (!r.SuccesfullTimeDomain) continue;
        TRow row;
        row.Text(Ctx.DataFileName).Int(ChannelOf(In.Gauge1ChannelNo, k)).Int(r.NumOfWaves);
        // The order of these calls is the column order: seven run-up values, then the same seven
        // for run-down.
        row.G4(r.RuAve).G4(r.RuMax).G4(r.Ru1percent).G4(r.Ru2percent).G4(r.Ru10percent);
        row.G4(r.Ru50percent).G4(r.Rus).G4(r.RdAve).G4(r.RdMax).G4(r.Rd1percent);
        row.G4(r.Rd2percent).G4(r.Rd10percent).G4(r.Rd50percent).G4(r.Rds);
        t.Line(row.Last(r.CommentsTimeDomain));
      }
    });
  // "Min peaks" are the run-down events, "max peaks" the run-up events.
  ChannelMatrices(Ctx, o.ExportTimeDomain2, o.ExportTimeDomainFileName2, "Export Min Peaks",
                  In.Gauge1ChannelNo, Out,
                  [](const auto& r) -> const TDynamicMatrix& { return r.LineRunDownArray; });
  ChannelMatrices(Ctx, o.ExportTimeDomain3, o.ExportTimeDomainFileName3, "Export Max Peaks",
                  In.Gauge1ChannelNo, Out,
                  [](const auto& r) -> const TDynamicMatrix& { return r.LineRunUpArray; });
}

// One kind serves two step types, irregular and regular. Inside Run the wave type of the project's
// record, not the step type, decides which output is filled and exported. The worker is moved into
// the closure of Run, which owns it from then on.
TPostStepKind ElevationStepKind(TElevationWorker Worker) {
  TPostStepKind k =
      TimeSeriesPostStepKind({post_step::kElevationIrregular, post_step::kElevationRegular},
                             "Time Series Analysis - Wave Elevations", {0, 1});
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    // Holds the input and the results of this run together. FinishAnalysis receives it whole, so
    // the worker has to write into its arrays and not into separate locals.
    TTimeSeriesPostRecords recs;
    auto& in = run.ReadOne(recs.TimeSeriesAnalysisResultsInputWaveElevationArray,
                           [](auto& s, auto& a, double v) {
                             ReadTTimeSeriesAnalysisResultsInputWaveElevationArray(s, a, v);
                           });
    // Replaces the file name that came with the project, so it has to follow ReadOne and precede
    // the worker's call.
    in.FileName = run.Input;
    auto& irr = recs.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
    auto& reg = recs.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray;
    auto& bic = recs.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray;
    TElevationResults out;
    std::optional<TPostReportKind> kind;
    // The array for the wave type gets one empty channel list and out points at it, so the other
    // two pointers keep their defaults. The array must not be resized later, since that could
    // leave the pointer dangling. The commas keep the three actions under one condition.
    if (in.WaveType == 0)
      irr.assign(1, {}), out.Irregular = &irr[0], kind = TPostReportKind::TimeSeries;
    if (in.WaveType == 1)
      reg.assign(1, {}), out.Regular = &reg[0], kind = TPostReportKind::TimeSeriesRegular;
    if (in.WaveType == 2)
      bic.assign(1, {}), out.Bichromatic = &bic[0], kind = TPostReportKind::TimeSeriesBichromatic;
    // An unknown wave type leaves kind empty. The message goes into the outcome, the && below
    // skips the worker, and FinishAnalysis is still called, with ok false.
    if (!kind) AddPostStepText(run.Outcome.Text, "Unknown wave type " + IntToStr(in.WaveType));
    const bool ok = kind && run.RunWorker([&] { return worker(in, out); });
    // Gathered after the worker has run, since it is what fills the channel lists. An irregular
    // channel has one text for each domain, the other wave types have one per channel.
    std::string errors;
    if (out.Irregular)
      for (const auto& r : *out.Irregular) {
        AddPostStepText(errors, r.ErrorStrFreqDomain);
        AddPostStepText(errors, r.ErrorStrTimeDomain);
      }
    if (out.Regular)
      for (const auto& r : *out.Regular) AddPostStepText(errors, r.ErrorStr);
    if (out.Bichromatic)
      for (const auto& r : *out.Bichromatic) AddPostStepText(errors, r.ErrorStr);
    // The export callback captures locals by reference, so it may be called during FinishAnalysis
    // but must not be stored beyond this run.
    run.FinishAnalysis(
        ok, errors,
        [&](const TPostExportContext& ctx) {
          ExportElevationResults(ctx, in, out.Irregular, out.Regular, out.Bichromatic);
        },
        kind, recs);
  };
  k.CheckProject = [](TMyFileStream& s, double v, std::int32_t) {
    TTimeSeriesAnalysisResultsInputWaveElevationArray a;
    ReadTTimeSeriesAnalysisResultsInputWaveElevationArray(s, a, v);
    // The record count decides validity, and a[0] is read only once Valid is set. Wave type 0
    // makes an irregular step; other values, bichromatic 2 among them, are classed as regular.
    TStepProjectCheck c = OneStepProjectRecord(a.size());
    if (c.Valid)
      c.MGPType =
          a[0].WaveType == 0 ? post_step::kElevationIrregular : post_step::kElevationRegular;
    return c;
  };
  // The lambda hands over the reader that belongs to this record array; the rest of the work is
  // common to the four kinds.
  k.StoredFile = [](TMyFileStream& s, double v, std::int32_t) {
    return TimeSeriesStoredFile<TTimeSeriesAnalysisResultsInputWaveElevationArray>(
        s, v, [](auto& st, auto& a, double ver) {
          ReadTTimeSeriesAnalysisResultsInputWaveElevationArray(st, a, ver);
        });
  };
  return k;
}

// Forces have no wave type to branch on, so the output array, the export and the report kind are
// fixed. Otherwise Run takes the same path as the elevation step.
TPostStepKind ForceStepKind(TForceWorker Worker) {
  TPostStepKind k =
      TimeSeriesPostStepKind({post_step::kForces}, "Time Series Analysis - Forces", {2});
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    TTimeSeriesPostRecords recs;
    auto& in = run.ReadOne(
        recs.TimeSeriesAnalysisResultsInputForceArray,
        [](auto& s, auto& a, double v) { ReadTTimeSeriesAnalysisResultsInputForceArray(s, a, v); });
    in.FileName = run.Input;
    auto& outArray = recs.TimeSeriesAnalysisResultsOutputForceArray;
    // The element has to exist before the worker is called, because the worker gets a reference to
    // it and adds its channels there.
    outArray.assign(1, {});
    const bool ok = run.RunWorker([&] { return worker(in, outArray[0]); });
    std::string errors;
    for (const auto& r : outArray[0]) AddPostStepText(errors, r.ErrorStrTimeDomain);
    run.FinishAnalysis(
        ok, errors,
        [&](const TPostExportContext& ctx) { ExportForceResults(ctx, in, outArray[0]); },
        TPostReportKind::Force, recs);
  };
  k.CheckProject = [](TMyFileStream& s, double v, std::int32_t) {
    TTimeSeriesAnalysisResultsInputForceArray a;
    ReadTTimeSeriesAnalysisResultsInputForceArray(s, a, v);
    // The step type is known beforehand and goes in with the count, so no field of the record is
    // needed, unlike for elevations.
    return OneStepProjectRecord(a.size(), post_step::kForces);
  };
  k.StoredFile = [](TMyFileStream& s, double v, std::int32_t) {
    return TimeSeriesStoredFile<TTimeSeriesAnalysisResultsInputForceArray>(
        s, v, [](auto& st, auto& a, double ver) {
          ReadTTimeSeriesAnalysisResultsInputForceArray(st, a, ver);
        });
  };
  return k;
}

// The worker fills a single record instead of a channel list. Its one ErrorStr can therefore be
// passed on directly, and the export callback needs no input record for channel numbers.
TPostStepKind ForceMomentStepKind(TForceMomentWorker Worker) {
  TPostStepKind k = TimeSeriesPostStepKind({post_step::kForcesAndMoments},
                                           "Time Series Analysis - Forces & Moments", {3});
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    TTimeSeriesPostRecords recs;
    auto& in = run.ReadOne(recs.TimeSeriesAnalysisResultsInputForceMomentArray,
                           [](auto& s, auto& a, double v) {
                             ReadTTimeSeriesAnalysisResultsInputForceMomentArray(s, a, v);
                           });
    in.FileName = run.Input;
    auto& outArray = recs.TimeSeriesAnalysisResultsOutputForceMomentArray;
    outArray.assign(1, {});
    // Runs as its own statement ahead of FinishAnalysis, so that the ErrorStr read as an argument
    // there already holds the worker's text.
    const bool ok = run.RunWorker([&] { return worker(in, outArray[0]); });
    run.FinishAnalysis(
        ok, outArray[0].ErrorStr,
        [&](const TPostExportContext& ctx) { ExportForceMomentResults(ctx, outArray[0]); },
        TPostReportKind::ForcesAndMoments, recs);
  };
  k.CheckProject = [](TMyFileStream& s, double v, std::int32_t) {
    TTimeSeriesAnalysisResultsInputForceMomentArray a;
    ReadTTimeSeriesAnalysisResultsInputForceMomentArray(s, a, v);
    return OneStepProjectRecord(a.size(), post_step::kForcesAndMoments);
  };
  k.StoredFile = [](TMyFileStream& s, double v, std::int32_t) {
    return TimeSeriesStoredFile<TTimeSeriesAnalysisResultsInputForceMomentArray>(
        s, v, [](auto& st, auto& a, double ver) {
          ReadTTimeSeriesAnalysisResultsInputForceMomentArray(st, a, ver);
        });
  };
  return k;
}

// Same flow as the force step: the worker fills a channel list, the channels' error texts are
// joined, and the export takes the input record along for the channel numbers.
TPostStepKind RunUpDownStepKind(TRunUpDownWorker Worker) {
  TPostStepKind k = TimeSeriesPostStepKind({post_step::kRunUpDown},
                                           "Time Series Analysis - Run-Up & Run-Down", {4});
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    TTimeSeriesPostRecords recs;
    auto& in = run.ReadOne(recs.TimeSeriesAnalysisResultsInputRunUpDownArray,
                           [](auto& s, auto& a, double v) {
                             ReadTTimeSeriesAnalysisResultsInputRunUpDownArray(s, a, v);
                           });
    in.FileName = run.Input;
    auto& outArray = recs.TimeSeriesAnalysisResultsOutputRunUpDownArray;
    outArray.assign(1, {});
    const bool ok = run.RunWorker([&] { return worker(in, outArray[0]); });
    std::string errors;
    for (const auto& r : outArray[0]) AddPostStepText(errors, r.ErrorStrTimeDomain);
    run.FinishAnalysis(
        ok, errors,
        [&](const TPostExportContext& ctx) { ExportRunUpDownResults(ctx, in, outArray[0]); },
        TPostReportKind::RunUp, recs);
  };
  k.CheckProject = [](TMyFileStream& s, double v, std::int32_t) {
    TTimeSeriesAnalysisResultsInputRunUpDownArray a;
    ReadTTimeSeriesAnalysisResultsInputRunUpDownArray(s, a, v);
    return OneStepProjectRecord(a.size(), post_step::kRunUpDown);
  };
  // The array type in the template argument and the reader called in the lambda must belong
  // together, as TimeSeriesStoredFile declares the array and passes it to the reader.
  k.StoredFile = [](TMyFileStream& s, double v, std::int32_t) {
    return TimeSeriesStoredFile<TTimeSeriesAnalysisResultsInputRunUpDownArray>(
        s, v, [](auto& st, auto& a, double ver) {
          ReadTTimeSeriesAnalysisResultsInputRunUpDownArray(st, a, ver);
        });
  };
  return k;
}
