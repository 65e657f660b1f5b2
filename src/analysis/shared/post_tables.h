#pragma once
// The pieces the post-analysis exports of every analysis component build their text tables from
// (see post_step_protocol.h for the rules of the tables).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/shared/post_number_forms.h"
#include "analysis/shared/post_step_protocol.h"
#include "types/atomic_file.h"
#include "types/dynamic_arrays.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/text_project.h"
#include "types/wave_statistics.h"

namespace post_tables {

inline bool HasPlaceholder(std::string_view t) { return t.find(kFileNamePlaceholder) != t.npos; }

// One table: built in memory, written through a temporary file at Commit, only as a regular file
// (a link at its name is refused, never written through). An appended table keeps the bytes of
// the existing file before its own; that file is read only when it is a regular file (a link or
// a FIFO is never opened).
class TPostTable {
 public:
  TPostTable(std::filesystem::path name, bool append) : name_(std::move(name)) {
    if (append) existing_ = ReadExisting(name_);
  }
  TTextFile& Text() { return text_; }
  void Line(const std::string& line) { text_.WriteLine(line); }
  bool Empty() const { return text_.Bytes().empty(); }
  void Commit() { WriteFileAtomically(name_, existing_ + text_.Bytes(), TLinkTarget::Refuse); }

 private:
  static std::string ReadExisting(const std::filesystem::path& name) {
    // Read from the folder the table is written into, never through a link.
    const int fd = OpenInWriterFolder(name, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT) return {};
      if (errno == ELOOP)
        throw EFileIOError(name.string() + " is a symbolic link; nothing is written through it");
      throw EFileIOError("Cannot open file " + name.string() + ": " + std::strerror(errno));
    }
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      throw EFileIOError(name.string() + " is not a regular file; it was left as it is");
    }
    char buffer[1 << 14];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        throw EFileIOError("Error reading file " + name.string() + ": " + std::strerror(error));
      }
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
  }
  std::filesystem::path name_;
  std::string existing_;
  TTextFile text_;
};

// A row of blank-separated items; the last item is followed by the line end.
class TRow {
 public:
  TRow& Text(const std::string& t) {
    s_ += t;
    s_ += ' ';
    return *this;
  }
  TRow& Int(std::int64_t v) { return Text(IntToStr(v)); }
  TRow& G4(double v) { return Text(PostGeneral4(v)); }
  std::string Last(const std::string& comments) { return s_ + comments; }

 private:
  std::string s_;
};

// The file name of an export, or nothing (its failure noted) when the template is empty.
inline std::optional<std::string> ExportName(const TPostExportContext& ctx, const std::string& tmpl,
                                             const std::string& caption, const std::string& name) {
  if (tmpl.empty()) {
    ctx.Failures.push_back(caption + ": the export has no file name");
    return std::nullopt;
  }
  std::string path = PostExportPath(tmpl, name, ctx.DataFileName);
  const auto refuse = [&](std::string text) {
    ctx.Failures.push_back(std::move(text));
    if (ctx.Refused) ctx.Refused();
    return std::nullopt;
  };
  // Its folder is held from here to the table's rename: the checks and the write are of one
  // folder, whatever its name comes to stand for meanwhile.
  if (ctx.HoldFolder)
    if (std::string why = ctx.HoldFolder(path); !why.empty()) return refuse(caption + ": " + why);
  // The measured data and the files the run reads are never an export, whatever was confirmed.
  std::string replaced = PostReplacedFile(path, ctx.DataFileName, kAnalysedDataFile);
  if (replaced.empty() && ctx.ReplacedFile) replaced = ctx.ReplacedFile(path);
  if (!replaced.empty())
    return refuse(PostProtectedFileText(caption + ": the export", path, replaced));
  const bool outside = !PostExportStaysWithDataFile(path, ctx.DataFileName);
  if ((outside || PostTemplateNamesHidden(tmpl)) &&
      !(ctx.MayLeaveDataFolder && ctx.MayLeaveDataFolder(tmpl))) {
    std::string text =
        outside ? PostExportOutsideText(caption, path) : PostExportHiddenText(caption, path);
    if (!ctx.HowToPermit.empty()) text += ". " + ctx.HowToPermit;
    return refuse(std::move(text));
  }
  if (const std::string why = PostTargetProblem(path); !why.empty())
    return refuse(caption + ": " + why);
  if (ctx.MayReplace && !ctx.MayReplace(path))
    return refuse(PostUnconfirmedReplaceText(caption + ": the export", path));
  return path;
}

inline std::string ChannelName(const std::string& dataFile, std::int32_t channel) {
  return dataFile + "Ch" + IntToStr(channel);
}

inline std::int32_t ChannelOf(const TDynamicVectorInteger& channels, std::size_t k) {
  return k < channels.size() ? channels[k] : static_cast<std::int32_t>(k + 1);
}

inline double At(const TDynamicMatrix& m, std::size_t r, std::size_t c) {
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
  fill(t);
  if (t.Empty()) return;
  t.Commit();
}

// A table of one channel; result tables (collect) follow the append rule.
template <typename Fill>
void WriteChannelTable(const TPostExportContext& ctx, const std::string& tmpl,
                       const std::string& caption, std::int32_t channel, bool collect, Fill fill) {
  const auto name = ExportName(ctx, tmpl, caption, ChannelName(ctx.DataFileName, channel));
  if (!name) return;
  TPostTable t(*name, collect && !HasPlaceholder(tmpl));
  fill(t);
  t.Commit();
}

// A table of the data file written only when its results succeeded (reflection, 3D, forces and
// moments).
template <typename Fill>
void WriteGatedTable(const TPostExportContext& ctx, bool wanted, bool succeeded,
                     const std::string& tmpl, const std::string& caption, bool collect, Fill fill) {
  if (!wanted || !succeeded) return;
  const auto name = ExportName(ctx, tmpl, caption, ctx.DataFileName);
  if (!name) return;
  TPostTable t(*name, collect && !HasPlaceholder(tmpl));
  fill(t);
  t.Commit();
}

inline void MatrixRows(TPostTable& t, const TDynamicMatrix& m) {
  TextWriteMatrixAsRows(t.Text(), m);
}

// Two series fields per line, with one blank between them or back to back.
inline void TwoColumns(TPostTable& t, double a, double b, bool blank) {
  t.Line(PostScientific23(a) + (blank ? " " : "") + PostScientific23(b));
}

// The frequency step of a spectrum: SampleFreq / s / sqrt(LengthScale) / Block; nothing when it
// is not a finite positive number.
inline std::optional<double> SpectrumStep(double sampleFreq, std::int32_t s, double lengthScale,
                                          std::int32_t block) {
  if (block <= 0 || !(lengthScale > 0.0)) return std::nullopt;
  const double df = sampleFreq / s / std::sqrt(lengthScale) / block;
  if (!std::isfinite(df) || !(df > 0.0)) return std::nullopt;
  return df;
}

template <typename Values>
void SpectrumTable(TPostTable& t, const Values& v, double df) {
  for (std::size_t i = 0; i < v.size(); ++i)
    TwoColumns(t, static_cast<double>(i) * df, static_cast<double>(v[i]), true);
}

// The time-domain wave statistics from NumOfWaves to EtaMax, the exceedance heights from 10 %
// down to 0.1 %.
inline void WaveStatistics(TRow& row, const TWaveStatistics& r) {
  row.Int(r.NumOfWaves).G4(r.Hm).G4(r.Tm).G4(r.Hs).G4(r.T_H13).G4(r.Ts).G4(r.Hmax).G4(r.THmax);
  row.G4(r.H_1_10).G4(r.H_1_20).G4(r.H_1_50).G4(r.H_1_100).G4(r.H_1_250).G4(r.H_1_500);
  row.G4(r.H_1_1000).G4(r.H_10procent).G4(r.H_5procent).G4(r.H_2procent).G4(r.H_1procent);
  row.G4(r.H_0_1procent).G4(r.GFTimeDomain).G4(r.Skewness_beta1).G4(r.Kutosis_beta2);
  row.G4(r.Atiltness_beta3).G4(r.EtaMin).G4(r.EtaMax);
}

// The incident statistics of the reflection time-domain tables after the coefficient.
template <typename R>
void IncidentWaveStatistics(TRow& row, const R& r) {
  row.G4(r.StatisticsI.Hm)
      .G4(r.StatisticsI.Tm)
      .G4(r.StatisticsI.Hs)
      .G4(r.StatisticsI.T_H13)
      .G4(r.StatisticsI.Ts)
      .G4(r.StatisticsI.Hmax)
      .G4(r.StatisticsI.THmax);
  row.G4(r.StatisticsI.H_1_10)
      .G4(r.StatisticsI.H_1_20)
      .G4(r.StatisticsI.H_1_50)
      .G4(r.StatisticsI.H_1_100)
      .G4(r.StatisticsI.H_1_250);
  row.G4(r.StatisticsI.H_1_500)
      .G4(r.StatisticsI.H_1_1000)
      .G4(r.StatisticsI.H_10procent)
      .G4(r.StatisticsI.H_5procent);
  row.G4(r.StatisticsI.H_2procent)
      .G4(r.StatisticsI.H_1procent)
      .G4(r.StatisticsI.H_0_1procent)
      .G4(r.StatisticsI.GFTimeDomain);
  row.G4(r.StatisticsI.Skewness_beta1)
      .G4(r.StatisticsI.Kutosis_beta2)
      .G4(r.StatisticsI.Atiltness_beta3)
      .G4(r.StatisticsI.EtaMin);
  row.G4(r.StatisticsI.EtaMax);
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
#define MARELOG_ITEM(f) row.G4(r.f);
  MARELOG_PEAK_STATISTICS(F, MARELOG_ITEM)
#undef MARELOG_ITEM
}
template <typename R>
void MomentStatistics(TRow& row, const R& r) {
#define MARELOG_ITEM(f) row.G4(r.f);
  MARELOG_PEAK_STATISTICS(M, MARELOG_ITEM)
#undef MARELOG_ITEM
}

inline const std::string kFreqTable = "Export Result Table (Frequency Domain Results)";
inline const std::string kTimeTable = "Export Result Table (Time Domain Results)";

}  // namespace post_tables
