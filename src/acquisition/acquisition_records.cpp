/*
 * Gives the acquisition records and their arrays named copy routines, which all forward to one
 * template that assigns the whole value.
 */
#include "acquisition/acquisition_records.h"

namespace {
// Compares addresses, not contents: one object passed as both arguments is left untouched, while
// two equal but separate objects are still assigned.
template <typename T>
void Assign(const T& source, T& dest) {
  if (&source != &dest) dest = source;
}
}  // namespace

void CopyBoardArray(const TBoardArray& Source, TBoardArray& Dest) { Assign(Source, Dest); }
void CopyChannelsElement(const TChannelsElement& Source, TChannelsElement& Dest) {
  Assign(Source, Dest);
}
void CopyChannelsArray(const TChannelsArray& Source, TChannelsArray& Dest) { Assign(Source, Dest); }
void CopyOutputRulePumpCtrlRecord(const TOutputRulePumpCtrlRecord& Source,
                                  TOutputRulePumpCtrlRecord& Dest) {
  Assign(Source, Dest);
}
void CopyOutputRulePumpCtrlArray(const TOutputRulePumpCtrlArray& Source,
                                 TOutputRulePumpCtrlArray& Dest) {
  Assign(Source, Dest);
}
void CopyDelayedStartConfig(const TDelayedStartConfig& Source, TDelayedStartConfig& Dest) {
  Assign(Source, Dest);
}
// The old list is replaced, not extended: copying one job over a list of three leaves one.
void CopyDataAcqBatchArray(const DataAcqBatchArray& Source, DataAcqBatchArray& Dest) {
  Assign(Source, Dest);
}
void CopyDataAcqPostAnalysisOptions(const TDataAcqPostAnalysisOptions& Source,
                                    TDataAcqPostAnalysisOptions& Dest) {
  Assign(Source, Dest);
}
void CopyDynamicVectorDataAcqPostAnalysisOptions(
    const TDynamicVectorDataAcqPostAnalysisOptions& Source,
    TDynamicVectorDataAcqPostAnalysisOptions& Dest) {
  Assign(Source, Dest);
}
