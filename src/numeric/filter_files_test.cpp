#include "numeric/filter_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "numeric/fir_filter.h"
#include "testing/test_support.h"
#include "types/errors.h"

using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

std::string FIRMessage(const std::string& file, bool header) {
  return "No valid filters found in file " + file +
         (header ? ". Remember no header lines allowed in file"
                 : ". The filter length must at least be three");
}

std::string ResponseMessage(const std::string& file, const std::string& cause) {
  return "No frequency respons found in file " + file +
         ". Remember no header lines allowed in file. File should atleast contain three columns "
         "(frequency, gain & phase) and frequecies should be sorted. " +
         cause;
}

template <typename F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const EMarelogError& e) {
    return e.Message();
  }
  return "(no error)";
}

}  // namespace

TEST(FilterFiles, FIRCoefficients) {
  TempDir dir;
  const std::string file = (dir / "kernel.txt").string();
  WriteFileBytes(file, "0.25 first\r\n0.5\t(centre)\r\n\r\n  0.25\r\n");
  int loaded = 0, length = 0;
  TDynamicVector kernel;
  LoadFIRFilterFromFile(file, loaded, length, kernel);
  EXPECT_EQ(loaded, flFIRCoefficients);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(kernel, (TDynamicVector{0.25, 0.5, 0.25}));

  // LF alone, no line end after the last line, exponents.
  WriteFileBytes(file, "1e-1\n-2.5E0\n3");
  LoadFIRFilterFromFile(file, loaded, length, kernel);
  EXPECT_EQ(kernel, (TDynamicVector{0.1, -2.5, 3.0}));
}

TEST(FilterFiles, FIRMessages) {
  TempDir dir;
  const std::string file = (dir / "bad.filt1").string();
  struct Case {
    const char* text;
    bool header;
  };
  for (const Case& c :
       {Case{"0.5\r\n0.5\r\n", false}, Case{"", false},
        Case{"Coefficients\r\n0.2\r\n0.6\r\n0.2\r\n", true}, Case{"0.2\r\n0,6\r\n0.2\r\n", true},
        Case{"0.2\r\nNAN\r\n0.2\r\n", true}, Case{"0.2\r\n1e999\r\n0.2\r\n", true}}) {
    WriteFileBytes(file, c.text);
    int loaded = 7, length = 5;
    TDynamicVector kernel{1, 2, 3};
    EXPECT_EQ(ErrorOf([&] { LoadFIRFilterFromFile(file, loaded, length, kernel); }),
              FIRMessage(file, c.header))
        << c.text;
    EXPECT_EQ(loaded, flNothing);
    EXPECT_TRUE(kernel.empty());
  }
}

TEST(FilterFiles, FrequencyResponse) {
  TempDir dir;
  const std::string file = (dir / "response.txt").string();
  WriteFileBytes(file, "0 1 0\r\n1\t0.5 -0.1 comment\r\n1 0.4 -0.2\r\n\r\n2 0 0\r\n");
  int loaded = 0;
  TDynamicMatrix table;
  LoadFrequencyResponseFromFile(file, loaded, table);
  EXPECT_EQ(loaded, flFrequencyResponse);
  EXPECT_EQ(table, (TDynamicMatrix{{0, 1, 0}, {1, 0.5, -0.1}, {1, 0.4, -0.2}, {2, 0, 0}}));

  // A readable file without lines is a response of no rows.
  WriteFileBytes(file, "");
  LoadFrequencyResponseFromFile(file, loaded, table);
  EXPECT_EQ(loaded, flFrequencyResponse);
  EXPECT_TRUE(table.empty());
}

TEST(FilterFiles, FrequencyResponseMessages) {
  TempDir dir;
  const std::string file = (dir / "bad.filt2").string();
  struct Case {
    const char* text;
    const char* cause;
  };
  for (const Case& c :
       {Case{"0 1 0\r\n2 1 0\r\n1 1 0\r\n", "Frequencies should be in increasing order"},
        Case{"f gain phase\r\n0 1 0\r\n", "Invalid numeric input for the frequency in line 1"},
        Case{"0 1 0\r\n1 0.5\r\n", "Invalid numeric input for the phase in line 2"},
        Case{"0 1 0\r\n1 x 0\r\n", "Invalid numeric input for the gain in line 2"}}) {
    WriteFileBytes(file, c.text);
    int loaded = 2;
    TDynamicMatrix table{{1, 2, 3}};
    EXPECT_EQ(ErrorOf([&] { LoadFrequencyResponseFromFile(file, loaded, table); }),
              ResponseMessage(file, c.cause))
        << c.text;
    EXPECT_EQ(loaded, flNothing);
    EXPECT_TRUE(table.empty());
  }
}

TEST(FilterFiles, UnreadableFileIsAnError) {
  TempDir dir;
  int loaded = 2, length = 3;
  TDynamicVector kernel{1, 2, 3};
  TDynamicMatrix table{{1, 2, 3}};
  const std::string missing = (dir / "missing.filt1").string();
  EXPECT_THROW(LoadFIRFilterFromFile(missing, loaded, length, kernel), EFileIOError);
  EXPECT_EQ(loaded, flNothing);
  EXPECT_TRUE(kernel.empty());
  loaded = 2;
  // A folder is no file either.
  EXPECT_THROW(LoadFrequencyResponseFromFile(dir.path().string(), loaded, table), EFileIOError);
  EXPECT_EQ(loaded, flNothing);
  EXPECT_TRUE(table.empty());
}

TEST(FilterFiles, FilterFileBesideTheDataFile) {
  TempDir dir;
  const std::string data = (dir / "run1.dat").string();
  WriteFileBytes(data, "1 2 3\r\n");
  EXPECT_EQ(ErrorOf([&] { FindFilterFileForDataFile(data); }),
            "Filter file for file " + data + " does not exist");
  WriteFileBytes((dir / "run1.filt2").string(), "0 1 0\r\n");
  EXPECT_EQ(FindFilterFileForDataFile(data), (dir / "run1.filt2").string());
  WriteFileBytes((dir / "run1.filt1").string(), "0\r\n1\r\n0\r\n");
  EXPECT_EQ(FindFilterFileForDataFile(data), (dir / "run1.filt1").string());

  // A member of a zip archive: the archive's own name is the longest part that exists.
  const std::string archive = (dir / "set.zip").string();
  WriteFileBytes(archive, "PK");
  const std::string member = archive + "\\run7.dat";
  EXPECT_EQ(ErrorOf([&] { FindFilterFileForDataFile(member); }),
            "Filter file for file " + member + " does not exist");
  WriteFileBytes((dir / "set.filt1").string(), "0\r\n1\r\n0\r\n");
  EXPECT_EQ(FindFilterFileForDataFile(member), (dir / "set.filt1").string());

  // A name without extension gets "." appended.
  const std::string bare = (dir / "plain").string();
  WriteFileBytes(bare, "1\r\n");
  WriteFileBytes(bare + ".filt2", "0 1 0\r\n");
  EXPECT_EQ(FindFilterFileForDataFile(bare), bare + ".filt2");
  EXPECT_THROW(FindFilterFileForDataFile(""), EFileIOError);
}

namespace {

struct TBuilt {
  TDynamicMatrix table;
  int loaded = 0;
  TFilterKernel filter;
  int& length = filter.FilterLength;
  TDynamicVector &kernel = filter.Kernel, &gain = filter.Gain, &phase = filter.Phase;
  TBuilt() = default;
  TBuilt(const TBuilt&) = delete;  // the references name its own members
};

void Build(int method, int type, int dataLength, double fs, double fLow, double fHigh,
           const std::string& dataFile, TBuilt& b, bool taper = false) {
  BuildFilterResponseAndKernel({method, type, dataLength, taper, 0.1, fs, fLow, fHigh, 2.0, 0.05},
                               dataFile, b.table, b.loaded, b.filter);
}

}  // namespace

TEST(FilterBuilder, FrequencyDomainLengthFollowsTheData) {
  TBuilt b;
  // The whole record of 1031 samples with its two end paddings, on a 2-3-5 length.
  Build(amFrequencyDomain, ftBandpass, 1031, 100.0, 1.0, 5.0, "", b);
  EXPECT_GE(b.length, 1031 + 2 * 256);
  int rest = b.length;
  for (int p : {2, 3, 5})
    while (rest % p == 0) rest /= p;
  EXPECT_EQ(rest, 1);
  ASSERT_EQ(b.gain.size(), static_cast<std::size_t>(b.length / 2 + 1));
  const double df = 100.0 / b.length;
  for (std::size_t i = 0; i < b.gain.size(); ++i) {
    const double f = i * df;
    EXPECT_EQ(b.gain[i], (f < 1.0 || f > 5.0) ? 0.0 : 1.0) << i;
    EXPECT_EQ(b.phase[i], 0.0);
  }
  // No data: 512.
  Build(amFrequencyDomain, ftMedian, 0, 100.0, 1.0, 5.0, "", b);
  EXPECT_EQ(b.length, 512);
}

TEST(FilterBuilder, TimeDomainKernels) {
  TBuilt b;
  b.length = 5;
  Build(amTimeDomain, ftAverage, 1000, 100.0, 0, 0, "", b);
  EXPECT_EQ(b.kernel, TDynamicVector(5, 0.2));
  ASSERT_EQ(b.gain.size(), 3u);
  EXPECT_NEAR(b.gain[0], 1.0, 1e-15);

  // The dynamic amplification filter: eigenfrequency 2 Hz on bin 4 of 64 bins at 32 Hz.
  b.length = 64;
  Build(amTimeDomain, ftDynamicAmplification, 1000, 32.0, 0.0, 10.0, "", b);
  ASSERT_EQ(b.kernel.size(), 64u);
  EXPECT_NEAR(b.gain[4], 0.1, 1e-15);
  EXPECT_NEAR(b.phase[4], std::acos(-1.0) / 2.0, 1e-15);
  TDynamicVector gain, phase;
  KernelFrequencyResponse(b.kernel, gain, phase);
  EXPECT_NEAR(gain[4], 0.1, 1e-12);

  b.length = 0;
  EXPECT_THROW(Build(amTimeDomain, ftAverage, 1000, 100.0, 0, 0, "", b), EMarelogError);
  b.length = 5;
  EXPECT_THROW(Build(2, ftAverage, 1000, 100.0, 0, 0, "", b), EMarelogError);
  EXPECT_THROW(Build(amTimeDomain, 6, 1000, 100.0, 0, 0, "", b), EMarelogError);
}

namespace {

// |H(f)| of a kernel at F frequencies from 0 to Nyquist (its transform zero-padded to 2 F).
TDynamicVector FineGain(const TDynamicVector& kernel, std::size_t F) {
  TDynamicVector padded(2 * F, 0.0), gain, phase;
  std::copy(kernel.begin(), kernel.end(), padded.begin());
  KernelFrequencyResponse(padded, gain, phase);
  return gain;
}

}  // namespace

TEST(FilterBuilder, HighPassOfEvenLengthKeepsItsPassBand) {
  // A time-domain high-pass (no upper cut-off) at 100 Hz: an even length centred on a sample
  // cannot pass Nyquist, and its pass band overshot by a fifth just below it. It is built with
  // the next odd length, and says so; the pass band holds to 1 % up to Nyquist (tapered by 10 %,
  // from 20 bins above the cut-off, where the taper's transition ends; untapered over the upper
  // half, away from the transition's ripple).
  const double fs = 100.0, fLow = 5.0;
  for (const int L : {1000, 1024, 2000, 8000}) {
    for (const bool taper : {true, false}) {
      SCOPED_TRACE(L);
      SCOPED_TRACE(taper);
      TBuilt b;
      b.length = L;
      Build(amTimeDomain, ftBandpass, 100000, fs, fLow, 1e99, "", b, taper);
      EXPECT_EQ(b.length, L + 1);
      ASSERT_EQ(b.kernel.size(), static_cast<std::size_t>(L + 1));
      EXPECT_EQ(b.gain.size(), static_cast<std::size_t>((L + 1) / 2 + 1));
      EXPECT_NE(b.filter.Note.find("raised to " + std::to_string(L + 1)), std::string::npos)
          << b.filter.Note;
      const std::size_t F = 16 * static_cast<std::size_t>(L);
      const TDynamicVector g = FineGain(b.kernel, F);
      const double from = taper ? fLow + 20.0 * fs / L : fs / 4.0;
      double lo = 2.0, hi = 0.0;
      for (std::size_t j = 0; j <= F; ++j) {
        const double f = fs / 2.0 * static_cast<double>(j) / static_cast<double>(F);
        if (f < from) continue;
        lo = std::min(lo, g[j]);
        hi = std::max(hi, g[j]);
      }
      EXPECT_LE(hi, 1.01);
      EXPECT_GE(lo, 0.99);
    }
  }
  // What passes no Nyquist keeps its length and says nothing: an odd length, a band below it.
  for (const auto& [L, fHigh] : {std::pair{1001, 1e99}, std::pair{1000, 20.0}}) {
    TBuilt b;
    b.length = L;
    Build(amTimeDomain, ftBandpass, 100000, fs, fLow, fHigh, "", b, true);
    EXPECT_EQ(b.length, L);
    EXPECT_EQ(b.kernel.size(), static_cast<std::size_t>(L));
    EXPECT_EQ(b.filter.Note, "");
  }
}

TEST(FilterBuilder, ResponseTableIsInterpolated) {
  // 0 Hz gain 1, 1 Hz gain 0, 2 Hz gain 1; bins of 0.5 Hz up to 4 Hz.
  TBuilt b;
  b.table = {{0, 1, 0}, {1, 0, -1}, {2, 1, 0}};
  b.loaded = flFrequencyResponse;
  b.length = 16;
  Build(amTimeDomain, ftUserDefined, 1000, 8.0, 0, 0, "", b);
  ASSERT_EQ(b.gain.size(), 9u);
  EXPECT_DOUBLE_EQ(b.gain[1], 0.5);  // 0.5 Hz
  EXPECT_DOUBLE_EQ(b.phase[1], -0.5);
  EXPECT_DOUBLE_EQ(b.gain[2], 0.0);  // 1 Hz
  EXPECT_DOUBLE_EQ(b.gain[3], 0.5);  // 1.5 Hz
  EXPECT_DOUBLE_EQ(b.gain[6], 1.0);  // 3 Hz, beyond the table
  ASSERT_EQ(b.kernel.size(), 16u);
  TDynamicVector gain, phase;
  KernelFrequencyResponse(b.kernel, gain, phase);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(gain[i], b.gain[i], 1e-12) << i;

  // Nothing loaded, or an empty table: an error instead of a filter that removes everything.
  b.loaded = flNothing;
  EXPECT_THROW(Build(amTimeDomain, ftUserDefined, 1000, 8.0, 0, 0, "", b), EMarelogError);
  b.loaded = flFrequencyResponse;
  b.table.clear();
  EXPECT_THROW(Build(amFrequencyDomain, ftUserDefined, 1000, 8.0, 0, 0, "", b), EMarelogError);
}

TEST(FilterBuilder, FilterForEachFile) {
  TempDir dir;
  const std::string data = (dir / "run1.dat").string();
  WriteFileBytes(data, "1\r\n");
  TBuilt b;
  EXPECT_EQ(ErrorOf([&] {
              Build(amFrequencyDomain, ftUserDefinedForEachFile, 1000, 10.0, 0, 0, data, b);
            }),
            "Filter file for file " + data + " does not exist");

  // run1.filt2 beside it: the response table is loaded.
  WriteFileBytes((dir / "run1.filt2").string(), "0 1 0\r\n5 1 0\r\n");
  Build(amFrequencyDomain, ftUserDefinedForEachFile, 1000, 10.0, 0, 0, data, b);
  EXPECT_EQ(b.loaded, flFrequencyResponse);
  EXPECT_EQ(b.table.size(), 2u);
  EXPECT_GE(b.length, 1000 + 2 * 256);
  EXPECT_EQ(b.gain, TDynamicVector(static_cast<std::size_t>(b.length / 2 + 1), 1.0));

  // run1.filt1 wins; the frequency-domain method cannot use FIR coefficients.
  WriteFileBytes((dir / "run1.filt1").string(), "0.25\r\n0.5\r\n0.25\r\n");
  EXPECT_EQ(ErrorOf([&] {
              Build(amFrequencyDomain, ftUserDefinedForEachFile, 1000, 10.0, 0, 0, data, b);
            }),
            "FIR filter coefficients can only be applied in the time domain; choose the method "
            "\"Time Domain (FIR Filter)\" or supply a frequency response");
  // The time-domain method uses the kernel, and its response is there for display.
  b.length = 11;
  Build(amTimeDomain, ftUserDefinedForEachFile, 1000, 10.0, 0, 0, data, b);
  EXPECT_EQ(b.loaded, flFIRCoefficients);
  EXPECT_EQ(b.length, 3);
  EXPECT_EQ(b.kernel, (TDynamicVector{0.25, 0.5, 0.25}));
  ASSERT_EQ(b.gain.size(), 2u);
  EXPECT_NEAR(b.gain[0], 1.0, 1e-15);
  EXPECT_NEAR(b.gain[1], 0.25, 1e-15);  // 0.5 + 0.5 cos(2 pi / 3)

  // A bad filter file gives its own message.
  WriteFileBytes((dir / "run1.filt1").string(), "0.5\r\n0.5\r\n");
  EXPECT_EQ(
      ErrorOf([&] { Build(amTimeDomain, ftUserDefinedForEachFile, 1000, 10.0, 0, 0, data, b); }),
      FIRMessage((dir / "run1.filt1").string(), false));
  EXPECT_EQ(b.loaded, flNothing);
}

TEST(FilterBuilder, HugeLengthsAreRefusedBeforeAnythingIsAllocated) {
  struct Case {
    int method, type, dataLength, length;
  };
  for (const Case c : {Case{amTimeDomain, ftAverage, 1000, 1'300'000'000},
                       Case{amTimeDomain, ftBandpass, 1000, 2'000'000'000},
                       Case{amTimeDomain, ftDynamicAmplification, 1000, 1'000'000'000},
                       Case{amFrequencyDomain, ftBandpass, 2'000'000'000, 0}}) {
    TBuilt b;
    b.length = c.length;
    EXPECT_THROW(Build(c.method, c.type, c.dataLength, 100.0, 1.0, 5.0, "", b), EMarelogError)
        << c.length << " " << c.dataLength;
    EXPECT_LE(b.kernel.size(), static_cast<std::size_t>(kMaxFilterLength));
  }
  // A coefficient file longer than any filter may be is refused while it is read.
  std::string text;
  text.reserve(static_cast<std::size_t>(kMaxFilterLength + 1) * 2);
  for (int i = 0; i <= kMaxFilterLength; ++i) text += "0\n";
  int loaded = 1, length = 0;
  TDynamicVector kernel;
  EXPECT_THROW(ParseFIRFilterText(text, "huge.fir", loaded, length, kernel), EFileFormatError);
  EXPECT_EQ(loaded, flNothing);
  EXPECT_TRUE(kernel.empty());
}
