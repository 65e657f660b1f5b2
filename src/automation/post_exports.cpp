/*
 * Writes the results of wave, force, run-up, reflection and 3D analyses as text tables, one for
 * each export that the context's options switch on. Each public function selects the records that
 * succeeded, builds rows with TRow, collects them in a TPostTable in memory and commits the table
 * once it is complete. The file name template decides the name and also the mode: result tables
 * are appended to a shared file when the template has no placeholder, while spectra, series and
 * peak tables replace their file. An empty template or an undefined frequency step is noted in the
 * context's Failures list and the remaining exports go on, whereas an existing file that cannot be
 * opened for appending throws.
 */
#include "automation/post_exports.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "automation/post_number_forms.h"
#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/text_project.h"

namespace {

// Callers use this to choose between appending and replacing: a template without the placeholder
// gives the same name for each data file, so a result table has to add to that file instead of
// replacing it.
bool HasPlaceholder(std::string_view t) { return t.find(kFileNamePlaceholder) != t.npos; }

// One table: built in memory, written through a temporary file at Commit. An appended table
// keeps the bytes of the existing file before its own.
class TPostTable {
 public:
  // The old bytes are read before any row is made, so a file that cannot be opened throws here
  // instead of being replaced by the new rows alone. When the file does not exist yet, existing_
  // stays empty and the table simply starts; without append the old file is not looked at.
  TPostTable(std::filesystem::path name, bool append) : name_(std::move(name)) {
    std::error_code ec;
    if (append && std::filesystem::exists(name_, ec)) {
      std::ifstream in(name_, std::ios::binary);
      if (!in) throw EFileIOError("Cannot open file " + name_.string());
      // The stream buffer iterators copy the bytes as they stand; formatted reading with >> would
      // drop the blanks and line ends of the rows already written.
      existing_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (in.bad()) throw EFileIOError("Error reading file " + name_.string());
    }
  }
  TTextFile& Text() { return text_; }
  void Line(const std::string& line) { text_.WriteLine(line); }
  // Looks at the new rows and not at existing_, so an appended table that received no row counts
  // as empty even when the file on disk holds earlier results.
  bool Empty() const { return text_.Bytes().empty(); }
  // The whole file is written anew, old bytes first. Nothing is put between the two parts, so the
  // old content has to end with a line end for the first new row to start on a line of its own.
  void Commit() { WriteFileAtomically(name_, existing_ + text_.Bytes()); }

 private:
  std::filesystem::path name_;
  std::string existing_;
  TTextFile text_;
};

// A row of blank-separated items; the last item is followed by the line end.
class TRow {
 public:
  // Each item brings its own trailing blank, so the next item needs no check whether it is the
  // first. Text("run7").Int(3).Last("ok") gives "run7 3 ok".
  TRow& Text(const std::string& t) {
    s_ += t;
    s_ += ' ';
    return *this;
  }
  TRow& Int(std::int64_t v) { return Text(IntToStr(v)); }
  TRow& G4(double v) { return Text(PostGeneral4(v)); }
  // Adds the comments without a blank after them and leaves the row itself unchanged. With empty
  // comments the line ends in the blank of the item before.
  std::string Last(const std::string& comments) { return s_ + comments; }

 private:
  std::string s_;
};

// The file name of an export, or nothing (its failure noted) when the template is empty.
std::optional<std::string> ExportName(const TPostExportContext& ctx, const std::string& tmpl,
                                      const std::string& caption, const std::string& name) {
  if (tmpl.empty()) {
    ctx.Failures.push_back(caption + ": the export has no file name");
    return std::nullopt;
  }
  return ReplaceFileNamePlaceholder(tmpl, name);
}

// Data file "run7" and channel 3 give "run7Ch3". This text fills the placeholder of per-channel
// file names; the rows inside a table carry the data file name and the channel as two separate
// items.
std::string ChannelName(const std::string& dataFile, std::int32_t channel) {
  return dataFile + "Ch" + IntToStr(channel);
}

// k is the 0-based position in the result array. If the input lists fewer channels than there are
// results, k + 1 takes the place of the number: k = 2 with an empty list gives channel 3. Loops
// therefore have to skip failed channels with continue and keep k as the array position, or the
// numbers shift.
std::int32_t ChannelOf(const TDynamicVectorInteger& channels, std::size_t k) {
  return k < channels.size() ? channels[k] : static_cast<std::int32_t>(k + 1);
}

// A position outside the matrix reads as 0.0, so a short or ragged amplitude matrix still gives
// the full number of columns in its row instead of an access beyond the end.
double At(const TDynamicMatrix& m, std::size_t r, std::size_t c) {
  return r < m.size() && c < m[r].size() ? m[r][c] : 0.0;
}

// A result table of the whole data file (rows of all channels). Without a row (no channel
// succeeded: the step failed) nothing is written: an empty file beside the data would pass for
// a result, and a file that exists keeps what it holds.
template <typename Fill>
void WriteFileTable(const TPostExportContext& ctx, const std::string& tmpl,
                    const std::string& caption, Fill fill) {
  const auto name = ExportName(ctx, tmpl, caption, ctx.DataFileName);
  if (!name) return;
  TPostTable t(*name, !HasPlaceholder(tmpl));
  // Only Commit touches the disk, so an exception thrown while the rows are made leaves an
  // existing file as it was.
  fill(t);
  if (t.Empty()) return;
  t.Commit();
}

// A table of one channel; result tables (collect) follow the append rule.
template <typename Fill>
void WriteChannelTable(const TPostExportContext& ctx, const std::string& tmpl,
                       const std::string& caption, std::int32_t channel, bool collect, Fill fill) {
  // The placeholder receives the data file name together with the channel, so tables of different
  // channels stay apart only when the template holds it. Unlike WriteFileTable this also writes a
  // table without rows, which is why the callers test the channel's success flag before they call.
  const auto name = ExportName(ctx, tmpl, caption, ChannelName(ctx.DataFileName, channel));
  if (!name) return;
  // collect asks for appending, but a placeholder overrides it: the file then belongs to one data
  // file and channel, and a repeated run replaces the row instead of adding a second one.
  TPostTable t(*name, collect && !HasPlaceholder(tmpl));
  fill(t);
  t.Commit();
}

// A table of the data file written only when its results succeeded (reflection, 3D, forces and
// moments).
template <typename Fill>
void WriteGatedTable(const TPostExportContext& ctx, bool wanted, bool succeeded,
                     const std::string& tmpl, const std::string& caption, bool collect, Fill fill) {
  // These flags are tested before the name, so an export that is switched off, or whose results
  // failed, does not note a missing file name as a failure.
  if (!wanted || !succeeded) return;
  const auto name = ExportName(ctx, tmpl, caption, ctx.DataFileName);
  if (!name) return;
  TPostTable t(*name, collect && !HasPlaceholder(tmpl));
  fill(t);
  t.Commit();
}

void MatrixRows(TPostTable& t, const TDynamicMatrix& m) { TextWriteMatrixAsRows(t.Text(), m); }

// Two series fields per line, with one blank between them or back to back.
void TwoColumns(TPostTable& t, double a, double b, bool blank) {
  // Spectrum tables ask for the blank and elevation series do not. The flag is part of each
  // table's format, so changing it changes how the two fields must be read back.
  t.Line(PostScientific23(a) + (blank ? " " : "") + PostScientific23(b));
}

// The frequency step of a spectrum: SampleFreq / s / sqrt(LengthScale) / Block; nothing when it
// is not a finite positive number.
std::optional<double> SpectrumStep(double sampleFreq, std::int32_t s, double lengthScale,
                                   std::int32_t block) {
  // Refuses a block length or scale that would lead to a division by zero or the root of a
  // negative number. The negated comparison also refuses NaN, for which lengthScale <= 0.0 would
  // be false. Example: a sample frequency of 100, s = 2, a length scale of 25 and a block of 1000
  // give 100 / 2 / 5 / 1000 = 0.01.
  if (block <= 0 || !(lengthScale > 0.0)) return std::nullopt;
  const double df = sampleFreq / s / std::sqrt(lengthScale) / block;
  // Catches what the first test does not look at: a sample frequency that is zero, negative,
  // infinite or NaN.
  if (!std::isfinite(df) || !(df > 0.0)) return std::nullopt;
  return df;
}

// Row i pairs the frequency i * df with value i, so the first row is at frequency 0 and with df =
// 0.01 the third row is at 0.02. Each frequency is a product and not a running sum, so rounding
// errors do not add up along a long spectrum. Values is a template parameter because the element
// type differs between callers; both kinds are widened to double before they are formatted.
template <typename Values>
void SpectrumTable(TPostTable& t, const Values& v, double df) {
  for (std::size_t i = 0; i < v.size(); ++i)
    TwoColumns(t, static_cast<double>(i) * df, static_cast<double>(v[i]), true);
}

// The time-domain wave statistics from NumOfWaves to EtaMax, the exceedance heights from 10 %
// down to 0.1 %.
template <typename R>
void WaveStatistics(TRow& row, const R& r) {
  // The rows have no header, so the order of these calls is the format of the table. Moving or
  // inserting an item shifts the columns after it, and in an appended file old and new rows would
  // then disagree. The irregular and the bichromatic elevation records both pass through here, so
  // a field used here must exist in both.
  row.Int(r.NumOfWaves).G4(r.Hm).G4(r.Tm).G4(r.Hs).G4(r.T_H13).G4(r.Ts).G4(r.Hmax).G4(r.THmax);
  row.G4(r.H_1_10).G4(r.H_1_20).G4(r.H_1_50).G4(r.H_1_100).G4(r.H_1_250).G4(r.H_1_500);
  row.G4(r.H_1_1000).G4(r.H_10procent).G4(r.H_5procent).G4(r.H_2procent).G4(r.H_1procent);
  row.G4(r.H_0_1procent).G4(r.GFTimeDomain).G4(r.Skewness_beta1).G4(r.Kutosis_beta2);
  row.G4(r.Atiltness_beta3).G4(r.EtaMin).G4(r.EtaMax);
}

// The incident statistics of the reflection time-domain tables after the coefficient.
template <typename R>
void IncidentWaveStatistics(TRow& row, const R& r) {
  // Keeps the column order of WaveStatistics from the mean height on. The wave count is missing
  // here because the callers write it themselves, before the reflection coefficient.
  row.G4(r.Hm_I).G4(r.Tm_I).G4(r.Hs_I).G4(r.T_H13_I).G4(r.Ts_I).G4(r.Hmax_I).G4(r.THmax_I);
  row.G4(r.H_1_10_I).G4(r.H_1_20_I).G4(r.H_1_50_I).G4(r.H_1_100_I).G4(r.H_1_250_I);
  row.G4(r.H_1_500_I).G4(r.H_1_1000_I).G4(r.H_10procent_I).G4(r.H_5procent_I);
  row.G4(r.H_2procent_I).G4(r.H_1procent_I).G4(r.H_0_1procent_I).G4(r.GFTimeDomain_I);
  row.G4(r.Skewness_beta1_I).G4(r.Kutosis_beta2_I).G4(r.Atiltness_beta3_I).G4(r.EtaMin_I);
  row.G4(r.EtaMax_I);
}

// clang-format off
#define MARELOG_PEAK_STATISTICS(P, X)                                                           \
  X(P##TimeAve)                                                                                 \
  X(P##Min)                                                                                     \
  X(P##Max)                                                                                     \
  X(P##MinAve) X(P##MaxAve) X(P##MinRMS) X(P##MaxRMS) X(P##1_3Min) X(P##1_3Max) X(P##1_10Min)   \
      X(P##1_10Max) X(P##1_20Min) X(P##1_20Max) X(P##1_50Min) X(P##1_50Max) X(P##1_100Min)      \
          X(P##1_100Max) X(P##1_250Min) X(P##1_250Max) X(P##1_500Min) X(P##1_500Max)            \
              X(P##1_1000Min) X(P##1_1000Max) X(P##10pMin) X(P##10pMax) X(P##5pMin) X(P##5pMax) \
                  X(P##2pMin) X(P##2pMax) X(P##1pMin) X(P##1pMax) X(P##01pMin) X(P##01pMax)
// clang-format on

template <typename R>
void ForceStatistics(TRow& row, const R& r) {
// The list pastes the prefix F onto each of its parts, giving fields such as FTimeAve, FMin and
// F1_3Min, and each is written with G4 in the order of the list. Forces and moments share that
// list, so a column added to it appears in both tables and needs a field with either prefix in the
// records.
#define MARELOG_ITEM(f) row.G4(r.f);
  MARELOG_PEAK_STATISTICS(F, MARELOG_ITEM)
#undef MARELOG_ITEM
}
// The same columns with the prefix M, such as MTimeAve and M1_3Max. The combined force and moment
// record is passed to both functions, and the prefix alone decides which half of it is written.
template <typename R>
void MomentStatistics(TRow& row, const R& r) {
#define MARELOG_ITEM(f) row.G4(r.f);
  MARELOG_PEAK_STATISTICS(M, MARELOG_ITEM)
#undef MARELOG_ITEM
}

// Captions serve as the beginning of a message in the Failures list; they are not written into the
// tables.
const std::string kFreqTable = "Export Result Table (Frequency Domain Results)";
const std::string kTimeTable = "Export Result Table (Time Domain Results)";

// Irregular results carry separate success flags for the frequency and the time domain, so a
// channel may have a row in one result table and none in the other. The two result tables gather
// all channels in one file, while spectra and individual waves are written channel by channel.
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
        row.Text(ctx.DataFileName).Int(ChannelOf(in.Gauge1ChannelNo, k));
        row.G4(r.Hm0).G4(r.Tp).G4(r.T_10).G4(r.T01).G4(r.T02).G4(r.SpectrumWidth4);
        row.G4(r.SpectrumWidth2).G4(r.WavePower);
        t.Line(row.Last(r.CommentsFreqDomain));
      }
    });
  if (o.ExportFreqDomain2) {
    // Down-sampled elevations lie s samples apart, which lowers the sample rate to SampleFreq / s;
    // the frequency step below has to take the same s into account. It is 1 when down-sampling is
    // off.
    const std::int32_t s = PostDownSamplingStep(in.EnableDownSamplingElevations, in.SampleFreq,
                                                in.DownSamplingFrequencyElevations);
    for (std::size_t k = 0; k < out.size(); ++k) {
      const auto& r = out[k];
      if (!r.SuccesfullFreqDomain) continue;
      const std::int32_t ch = ChannelOf(in.Gauge1ChannelNo, k);
      const auto df = SpectrumStep(in.SampleFreq, s, in.LengthScale, r.DataNoInFFTBlock);
      // An undefined step concerns this channel alone, since the block length comes from its own
      // record, so the failure names the channel and the loop goes on with the next one.
      if (!df) {
        ctx.Failures.push_back("Export Spectrum: the frequency step of channel " + IntToStr(ch) +
                               " is not defined");
        continue;
      }
      WriteChannelTable(ctx, o.ExportFreqDomainFileName2, "Export Spectrum", ch, false,
                        [&](TPostTable& t) { SpectrumTable(t, r.SpectraArray, *df); });
      // An empty template fails in the same way for each channel, so the loop ends after the first
      // one and the message is listed once. The test has to follow the call, because the call is
      // what notes the failure. The other channel loops do the same.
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
        WaveStatistics(row, r);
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

// Regular results have one success flag for both domains. Here even the result tables are written
// channel by channel: with a shared file name each call reads the file back and adds one row, so
// channel 2 finds the row of channel 1; with the placeholder each channel has a file with a single
// row. The option stands in each loop condition, so an export that is switched off runs no pass.
void ExportRegularElevation(
    const TPostExportContext& ctx, const TTimeSeriesAnalysisResultsInputWaveElevationRecord& in,
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh& out) {
  const auto& o = ctx.Options;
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
    // Only the length of ErrorSpectrum is used, as the number of bins that sets the resolution;
    // its values do not enter the line spectrum.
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
                        // The points lie a thousandth of the wave period apart: with a period of
                        // 2.0, point 500 is at time 1.0. The number of rows follows from EtaArray
                        // and not from the divisor.
                        const double step = r.WavePeriod / 1000.0;
                        for (std::size_t i = 0; i < r.EtaArray.size(); ++i)
                          TwoColumns(t, step * static_cast<double>(i), r.EtaArray[i], false);
                      });
    if (o.ExportTimeDomainFileName2.empty()) break;
  }
}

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
      const std::size_t n = a.empty() ? 0 : a[0].size();
      TRow row;
      row.Text(ctx.DataFileName).Int(ch).Int(static_cast<std::int64_t>(n));
      row.G4(r.WavePeriod1).G4(r.WavePeriod2);
      for (std::size_t i = 0; i < n; ++i) row.G4(At(a, 0, i));
      for (std::size_t i = 0; i < n; ++i) row.G4(At(a, 1, i));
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
      WaveStatistics(row, r);
      t.Line(row.Last(r.Comments));
    });
    if (o.ExportTimeDomainFileName1.empty()) break;
  }
  for (std::size_t k = 0; k < out.size() && o.ExportTimeDomain2; ++k) {
    const auto& r = out[k];
    if (!r.Succesfull) continue;
    WriteChannelTable(ctx, o.ExportTimeDomainFileName2, "Export Elevation",
                      ChannelOf(in.Gauge1ChannelNo, k), false, [&](TPostTable& t) {
                        // The time between samples, stretched by the root of the length scale: a
                        // sample frequency of 50 and a scale of 25 give 1 / (50 / 5) = 0.1. No
                        // down-sampling step enters here, unlike the irregular spectrum.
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
  // The tests run from the whole export to the single channel: a switched-off export returns
  // without noting a missing name, and a channel that failed leaves its file untouched. pick
  // chooses which matrix of the record is written.
  if (!wanted) return;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (!out[k].SuccesfullTimeDomain) continue;
    WriteChannelTable(ctx, tmpl, caption, ChannelOf(channels, k), false,
                      [&](TPostTable& t) { MatrixRows(t, pick(out[k])); });
    if (tmpl.empty()) break;
  }
}

}  // namespace

std::string ReplaceFileNamePlaceholder(std::string_view Template, std::string_view Name) {
  const std::string_view key = kFileNamePlaceholder;
  std::string result;
  result.reserve(Template.size() + Name.size());
  std::size_t from = 0;
  // The search runs over the template and resumes behind the placeholder just found, not over the
  // text built so far. A Name that itself contains the placeholder is therefore copied as it is,
  // and the loop cannot run on forever. Each occurrence is replaced.
  for (std::size_t at; (at = Template.find(key, from)) != std::string_view::npos;) {
    result.append(Template.substr(from, at - from));
    result.append(Name);
    from = at + key.size();
  }
  // Adds what follows the last placeholder; for a template without one this is the whole template,
  // which comes back unchanged.
  result.append(Template.substr(from));
  return result;
}

// Rounds the ratio up to a whole number of samples, so the reduced rate does not exceed the
// target: 100 to 30 gives 3.33, so 4, and a rate of 25; 100 to 25 stays at 4. A target above the
// sample frequency, such as 100 to 250, gives 0.4 and so 1, which keeps each sample.
std::int32_t PostDownSamplingStep(bool Enable, double SampleFreq, double Target) {
  if (!Enable) return 1;
  const double r = SampleFreq / Target;
  // A target of 0 makes the ratio infinite or NaN and ends here. The upper limit keeps the cast
  // below inside the range of a 32-bit integer, as converting a larger double would be undefined.
  if (!std::isfinite(r) || !(r > 0.0) || r > 1e9) return 1;
  const double whole = std::floor(r);
  const std::int32_t s = static_cast<std::int32_t>(r == whole ? whole : whole + 1.0);
  return s < 1 ? 1 : s;
}

// Spreads the amplitudes of a wave and its harmonics over an even frequency grid, with zero rows
// between the lines. Example: amplitudes {0.1, 0.02}, period 2, sample frequency 20, scale 1 and
// 40 bins give f0 = 0.5, df0 = 10 / 40 = 0.25 and n = 2. The rows are then (0.25, 0), (0.5, 0.02),
// (0.75, 0) and (1.0, 0.0008).
bool PostLineSpectrum(const TDynamicVector& Amplitudes, double WavePeriod, double SampleFreq,
                      double LengthScale, std::size_t Bins, TDynamicMatrix& Rows) {
  // Cleared before the first test, so Rows is empty whenever the function returns false and no
  // rows of an earlier channel remain in it.
  Rows.clear();
  if (Bins == 0 || !(LengthScale > 0.0)) return false;
  const double f0 = 1.0 / WavePeriod;
  // The resolution of a spectrum whose bins cover the range from 0 to half the scaled sample
  // frequency.
  const double df0 = (SampleFreq / std::sqrt(LengthScale) / 2.0) / static_cast<double>(Bins);
  const double q = f0 / df0;
  // A period of 0 makes f0 infinite and is refused here. The upper limit bounds the memory,
  // because each amplitude takes n rows.
  if (!std::isfinite(q) || q > 1e7) return false;
  const double nr = std::nearbyint(q);
  // A wave frequency of half a bin or less rounds to 0 and leaves no grid line to stand on; a
  // negative period is refused here as well.
  if (!(nr >= 1.0)) return false;
  const auto n = static_cast<std::int64_t>(nr);
  // The step is taken from f0 again instead of using df0, so that harmonic h falls exactly on row
  // h * n. With f0 = 1 and df0 = 0.3 the quotient 3.33 becomes n = 3 and df becomes 0.333.
  const double df = f0 / static_cast<double>(n);
  if (!std::isfinite(df) || !(df > 0.0)) return false;
  const auto N = static_cast<std::int64_t>(Amplitudes.size());
  Rows.reserve(static_cast<std::size_t>(N * n));
  for (std::int64_t h = 1; h <= N; ++h) {
    for (std::int64_t k = 1; k <= n - 1; ++k)
      Rows.push_back({static_cast<double>((h - 1) * n + k) * df, 0.0});
    const double a = Amplitudes[static_cast<std::size_t>(h - 1)];
    // A sine of amplitude a has the variance a * a / 2. Dividing it by df makes it a density, so
    // this row times the step gives the variance back whatever the grid.
    Rows.push_back({static_cast<double>(h * n) * df, a * a / 2.0 / df});
  }
  return true;
}

void ExportElevationResults(
    const TPostExportContext& Ctx, const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh* Irregular,
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh* Regular,
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh* Bichromatic) {
  // WaveType and the record must fit together: 0 needs Irregular, 1 Regular and 2 Bichromatic.
  // Another type, or a null pointer for the chosen one, writes nothing and notes no failure, so a
  // caller has to see to this itself.
  if (In.WaveType == 0 && Irregular) ExportIrregularElevation(Ctx, In, *Irregular);
  if (In.WaveType == 1 && Regular) ExportRegularElevation(Ctx, In, *Regular);
  if (In.WaveType == 2 && Bichromatic) ExportBichromaticElevation(Ctx, In, *Bichromatic);
}

// Reads only the time-domain options. The statistics of all channels share one result table, while
// the minimum and maximum peaks get a table for each channel; a failed channel is left out of all
// three.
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
  // The lambda spells out its reference return type because a plain auto return would copy the
  // whole peak matrix for each channel.
  ChannelMatrices(Ctx, o.ExportTimeDomain2, o.ExportTimeDomainFileName2, "Export Min Peaks",
                  In.Gauge1ChannelNo, Out,
                  [](const auto& r) -> const TDynamicMatrix& { return r.MinForceArray; });
  ChannelMatrices(Ctx, o.ExportTimeDomain3, o.ExportTimeDomainFileName3, "Export Max Peaks",
                  In.Gauge1ChannelNo, Out,
                  [](const auto& r) -> const TDynamicMatrix& { return r.MaxForceArray; });
}

// One record covers the whole data file, so no channel appears in names or rows. The
// frequency-domain options serve the three moment tables and the time-domain options the three
// force tables. All six depend on the same success flag, so they are written for the same data
// files or not at all.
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

// Built like ExportForceResults, but each row has one wave count instead of two peak counts,
// followed by the run-up values and then the run-down values.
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

// The record describes the data file as a whole, so the tables are named after the file without a
// channel. As with the elevations, WaveType and the matching pointer must agree or nothing is
// written. The irregular record has a flag for each domain; the regular and bichromatic ones have
// a single flag for all their tables.
void ExportReflectionResults(const TPostExportContext& Ctx,
                             const TReflectionAnalysisResultsInputRecord& In,
                             const TReflectionAnalysisIrregularResultsOutputRecord* Irregular,
                             const TReflectionAnalysisRegularResultsOutputRecord* Regular,
                             const TReflectionAnalysisBichromaticResultsOutputRecord* Bichromatic) {
  const auto& o = Ctx.Options;
  const std::string& file = Ctx.DataFileName;
  if (In.WaveType == 0 && Irregular) {
    const auto& r = *Irregular;
    const std::int32_t s =
        PostDownSamplingStep(In.EnableDownSampling, In.SampleFreq, In.DownSamplingFrequency);
    WriteGatedTable(Ctx, o.ExportFreqDomain1, r.SuccesfullFreqDomain, o.ExportFreqDomainFileName1,
                    kFreqTable, true, [&](TPostTable& t) {
                      TRow row;
                      row.Text(file).G4(r.TotalReflectionCoef).G4(r.Hm0_I).G4(r.Tp_I);
                      row.G4(r.T_10_I).G4(r.T01_I).G4(r.T02_I).G4(r.SpectrumWidth4_I);
                      row.G4(r.SpectrumWidth2_I).G4(r.WavePower_I);
                      t.Line(row.Last(r.CommentsFreqDomain));
                    });
    // The option and the success flag are tested here already, so that an undefined step is noted
    // only when the spectrum was wanted. WriteGatedTable then receives true for both. A missing
    // step does not stop the time-domain tables below.
    if (o.ExportFreqDomain2 && r.SuccesfullFreqDomain) {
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
                      row.Text(file).Int(r.NumOfWaves_I).G4(r.ReflectionCoefTimeDomain);
                      IncidentWaveStatistics(row, r);
                      t.Line(row.Last(r.CommentsTimeDomain));
                    });
    WriteGatedTable(Ctx, o.ExportTimeDomain2, r.SuccesfullTimeDomain, o.ExportTimeDomainFileName2,
                    "Export Incident Individual Waves", false,
                    [&](TPostTable& t) { MatrixRows(t, r.ArrayWaveDistribution); });
    WriteGatedTable(Ctx, o.ExportTimeDomain3, r.SuccesfullTimeDomain, o.ExportTimeDomainFileName3,
                    "Export Incident and Reflected Time Series", false, [&](TPostTable& t) {
                      // The time between samples after down-sampling: s = 2, a scale of 25 and a
                      // sample frequency of 100 give 2 * 5 / 100 = 0.1.
                      const double step =
                          static_cast<double>(s) * std::sqrt(In.LengthScale) / In.SampleFreq;
                      // One matrix of a single row is used again for each sample, which gives the
                      // lines the format of MatrixRows without building a matrix of the whole
                      // series.
                      TDynamicMatrix row(1, TDynamicVector(3));
                      for (std::size_t i = 0; i < r.EtaiArray.size(); ++i) {
                        // The third column is the elevation minus its incident part. Where
                        // EtaArray is shorter than EtaiArray the elevation counts as 0, so the
                        // column holds -etai there.
                        const double eta = i < r.EtaArray.size() ? r.EtaArray[i] : 0.0;
                        const double etai = r.EtaiArray[i];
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
                      for (std::size_t i = 1; i < r.AmpFreeIFreqDomain.size(); ++i)
                        row.G4(r.AmpFreeIFreqDomain[i]);
                      t.Line(row.Last(r.Comments));
                    });
    if (o.ExportFreqDomain2 && r.Succesfull) {
      TDynamicMatrix rows;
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
                      row.G4(r.Htotal_I).G4(r.Hbound_I).G4(r.Hfree_I).G4(r.Skewness_beta1_I);
                      row.G4(r.Kutosis_beta2_I).G4(r.Atiltness_beta3_I).G4(r.EtaMin_I);
                      row.G4(r.EtaMax_I);
                      t.Line(row.Last(r.Comments));
                    });
    WriteGatedTable(Ctx, o.ExportTimeDomain2, r.Succesfull, o.ExportTimeDomainFileName2,
                    "Export Incident Bound Elevation", false, [&](TPostTable& t) {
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
                      const std::size_t n = B.empty() ? 0 : B[0].size();
                      const std::size_t n1 = B.size() > 1 ? B[1].size() : 0;
                      TRow row;
                      row.Text(file).G4(r.ReflectionCoefBoundWave);
                      row.Text(IntToStr(static_cast<std::int64_t>(n)) + ";" +
                               IntToStr(static_cast<std::int64_t>(n1)));
                      row.G4(r.WavePeriod1).G4(r.WavePeriod2);
                      for (std::size_t line = 0; line < 2; ++line)
                        for (std::size_t i = 0; i < n; ++i) {
                          row.G4(At(B, line, i));
                          if (i > 0) row.G4(At(F, line, i)).G4(At(T, line, i));
                        }
                      const auto component = [&](std::size_t line) {
                        row.G4(At(B, line, 0)).G4(At(F, line, 0)).G4(At(T, line, 0));
                      };
                      if (n >= 2) component(2), component(3);
                      if (n >= 3) component(4), component(5), component(6), component(7);
                      t.Line(row.Last(r.Comments));
                    });
    WriteGatedTable(Ctx, o.ExportTimeDomain1, r.Succesfull, o.ExportTimeDomainFileName1, kTimeTable,
                    true, [&](TPostTable& t) {
                      TRow row;
                      row.Text(file).Int(r.NumOfWaves_I).G4(r.ReflectionCoefBoundWave);
                      IncidentWaveStatistics(row, r);
                      t.Line(row.Last(r.Comments));
                    });
    WriteGatedTable(Ctx, o.ExportTimeDomain2, r.Succesfull, o.ExportTimeDomainFileName2,
                    "Export Incident Bound Elevation", false, [&](TPostTable& t) {
                      const double step = std::sqrt(In.LengthScale) / In.SampleFreq;
                      TDynamicMatrix row(1, TDynamicVector(2));
                      for (std::size_t i = 0; i < r.EtaBoundIArray.size(); ++i) {
                        row[0] = {static_cast<double>(i) * step, r.EtaBoundIArray[i]};
                        MatrixRows(t, row);
                      }
                    });
  }
}

// Holds the results of two methods side by side: the frequency-domain options drive the BDM tables
// and the time-domain options the MLM tables, each pair with its own success flag. So one method
// may write its files while the other writes none.
void Export3DWaveAnalysisResults(const TPostExportContext& Ctx,
                                 const T3DWaveAnalysisResultsInputRecord& In,
                                 const T3DWaveAnalysisResultsOutputRecord& Out) {
  const auto& o = Ctx.Options;
  const std::string& file = Ctx.DataFileName;
  const auto& r = Out;
  const std::int32_t s =
      PostDownSamplingStep(In.EnableDownSampling, In.SampleFreq, In.DownSamplingFrequency);
  // Shared by both methods, whose spectra have the same block length and down-sampling step and
  // therefore the same frequency step. The flags are tested first, so a failure is noted only for
  // a spectrum that was wanted and succeeded.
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
        // This item has blanks inside it, so a reader that splits the row at blanks finds more
        // pieces here than one, and the comments begin correspondingly later.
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
