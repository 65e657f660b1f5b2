/*
 * Resets, copies and compares data file descriptions, and picks the target spectra that apply to
 * one channel. That lookup takes the channel's own list when it is filled, otherwise a single copy
 * of the test's spectrum. Nothing is kept between calls; results leave through reference
 * parameters or the return value.
 */
#include "types/data_file_records.h"

void ClearDataFileTestParameters(TDataFileTestParameters& P) {
  P.FileName.clear();
  P.FormatDataFile.clear();
  P.ExtendedFileFormatInfo.clear();
  P.SampleTimeStr.clear();
  P.ProjectTitle.clear();
  P.TestDescription.clear();
  P.HeadLineNo = 0;
  P.TotalChanNo = 0;
  // -1 means no spectrum. A newly constructed record holds 0 here, which is a valid code, so a
  // cleared record differs from a new one.
  P.TestSpecPar.Spectrum = -1;
  P.TestSpecPar.Gamma = 0.0;
  P.TestSpecPar.WaveHeight = 0.0;
  P.TestSpecPar.WavePeriod = 0.0;
  P.TestSpecPar.WaterDepth = 0.0;
  P.WaterDepthRef = 0.0;
  P.SpreadingDist = -1;
  P.Direction = 0.0;
  P.Spreading = 0.0;
  P.WAF = 0.0;
  P.SampleFreq = 0.0;
  P.LengthScale = 1.0;
  P.Channel.clear();
}

// The records hold only values and std::vector members, so assignment is a deep copy.
void CopyDataFileTestParameters(const TDataFileTestParameters& Source,
                                TDataFileTestParameters& Dest) {
  if (&Source != &Dest) Dest = Source;
}
void CopyDynamicVectorDataFileTestParameters(const TDynamicVectorDataFileTestParameters& Source,
                                             TDynamicVectorDataFileTestParameters& Dest) {
  if (&Source != &Dest) Dest = Source;
}
void CopySpecParameters(const TSpecParameters& Source, TSpecParameters& Dest) {
  if (&Source != &Dest) Dest = Source;
}
void CopySpecParametersArray(const TSpecParametersArray& Source, TSpecParametersArray& Dest) {
  if (&Source != &Dest) Dest = Source;
}
void CopySpecParameters2DArray(const TSpecParameters2DArray& Source, TSpecParameters2DArray& Dest) {
  if (&Source != &Dest) Dest = Source;
}
void CopyChannelArray(const ChannelArray& Source, ChannelArray& Dest) {
  if (&Source != &Dest) Dest = Source;
}

void GetChannelSpecParameters(const TDataFileTestParameters& P, std::int32_t channelIndex,
                              TSpecParametersArray& Spec, bool& depthFromReference) {
  depthFromReference = false;
  // A negative index, one beyond the lists, or an empty list falls through to the test's spectrum.
  // The size check has to come before the indexing.
  if (channelIndex >= 0 &&
      static_cast<std::size_t>(channelIndex) < P.ChannelSpecParOverride.size() &&
      !P.ChannelSpecParOverride[static_cast<std::size_t>(channelIndex)].empty()) {
    CopySpecParametersArray(P.ChannelSpecParOverride[static_cast<std::size_t>(channelIndex)], Spec);
    return;
  }
  TSpecParametersArray result(1);
  CopySpecParameters(P.TestSpecPar, result[0]);
  // The depth is replaced in the copy alone: with 0.8 in the test and 0.5 as reference, Spec gets
  // 0.5 and P keeps 0.8.
  if (P.WaterDepthRef > 0.0) {
    result[0].WaterDepth = P.WaterDepthRef;
    depthFromReference = true;
  }
  Spec = std::move(result);
}

namespace {
// The fields are listed by hand, so one added to ChannelRecord is ignored until it is added here
// too.
bool SameChannel(const ChannelRecord& a, const ChannelRecord& b) {
  return a.ChannelNo == b.ChannelNo && a.ChannelName == b.ChannelName && a.Range == b.Range &&
         a.RangeVolt == b.RangeVolt && a.CalibFunction == b.CalibFunction &&
         a.ZeroVolt == b.ZeroVolt && a.XCoord == b.XCoord && a.YCoord == b.YCoord &&
         a.ZCoord == b.ZCoord && a.SkipStoreXXPoints == b.SkipStoreXXPoints;
}
template <typename T, typename Same>
bool CompareEach(const std::vector<T>& a, const std::vector<T>& b, Same same) {
  // Equal lengths keep b[i] in range below; two empty vectors compare equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}
}  // namespace

bool CompareChannelArray(const ChannelArray& A, const ChannelArray& B) {
  return CompareEach(A, B, SameChannel);
}
