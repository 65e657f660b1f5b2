#include "acquisition/boards/measure_source.h"

#include <algorithm>

TDXMeasureSource::~TDXMeasureSource() {
  const std::vector<TDXMeasureLink*> links = FMeasureLinks;
  FMeasureLinks.clear();
  FHarmonize.clear();
  for (TDXMeasureLink* link : links) {
    link->FMeasureSource = nullptr;
    link->UpdateSettings();
  }
}

std::ptrdiff_t TDXMeasureSource::LinkIndex(const TDXMeasureLink* link) const {
  const auto it = std::find(FMeasureLinks.begin(), FMeasureLinks.end(), link);
  return it == FMeasureLinks.end() ? -1 : it - FMeasureLinks.begin();
}

void TDXMeasureSource::AddMeasureLink(TDXMeasureLink* measurelink) {
  if (measurelink == nullptr) return;
  if (LinkIndex(measurelink) < 0) {
    FMeasureLinks.push_back(measurelink);
    FHarmonize.push_back(false);
  }
  measurelink->FMeasureSource = this;
  measurelink->UpdateSettings();
}

void TDXMeasureSource::RemoveMeasureLink(TDXMeasureLink* measurelink) {
  if (measurelink == nullptr) return;
  measurelink->FMeasureSource = nullptr;
  const std::ptrdiff_t i = LinkIndex(measurelink);
  if (i < 0) return;
  FHarmonize.erase(FHarmonize.begin() + i);
  FMeasureLinks.erase(FMeasureLinks.begin() + i);
  measurelink->UpdateSettings();
}

void TDXMeasureSource::SetHarmonizeData(TDXMeasureLink* link, bool harmonize) {
  const std::ptrdiff_t i = LinkIndex(link);
  if (i >= 0) FHarmonize[static_cast<std::size_t>(i)] = harmonize;
}

bool TDXMeasureSource::GetHarmonizeData(const TDXMeasureLink* link) const {
  const std::ptrdiff_t i = LinkIndex(link);
  return i >= 0 && FHarmonize[static_cast<std::size_t>(i)];
}

void TDXMeasureSource::UpdateLinksSettings() {
  const std::vector<TDXMeasureLink*> links = FMeasureLinks;
  for (TDXMeasureLink* link : links) link->UpdateSettings();
}

void TDXMeasureSource::SetMeasureSourceState(TDXMeasureSourceState state) {
  FMeasureSourceState = state;
  const std::vector<TDXMeasureLink*> links = FMeasureLinks;
  for (TDXMeasureLink* link : links) link->StateNotify(state);
}

void TDXMeasureSource::ForgetMeasureLink(TDXMeasureLink* link) {
  link->FMeasureSource = nullptr;
  const std::ptrdiff_t i = LinkIndex(link);
  if (i < 0) return;
  FHarmonize.erase(FHarmonize.begin() + i);
  FMeasureLinks.erase(FMeasureLinks.begin() + i);
}

// The link leaves its source as RemoveMeasureLink would have it leave, but without the call of
// its own UpdateSettings (which would fire nothing, the source being gone): a virtual call from
// a destructor does not reach a derived link.
TDXMeasureLink::~TDXMeasureLink() {
  if (FMeasureSource != nullptr) FMeasureSource->ForgetMeasureLink(this);
}

void TDXMeasureLink::SetMeasureSource(TDXMeasureSource* Value) {
  if (Value == FMeasureSource) return;
  if (FMeasureSource != nullptr) FMeasureSource->RemoveMeasureLink(this);
  // Walk the chain of chained sources from Value; a chain that leads to the link's owner would
  // feed the owner with its own data. A chain longer than any real set-up (a loop of chained
  // sources) is refused too.
  constexpr int kMaxChain = 1000;
  const TDXMeasureSource* source = Value;
  for (int step = 0; source != nullptr; ++step) {
    const auto* chained = dynamic_cast<const TDXMLSBase*>(source);
    if (chained == nullptr) break;
    const TDXMeasureSource* next = chained->GetMeasureSource();
    if (static_cast<const void*>(next) == FOwner && FOwner != nullptr) return;
    if (step >= kMaxChain) return;
    source = next;
  }
  FMeasureSource = Value;
  if (Value != nullptr) Value->AddMeasureLink(this);
}

bool TDXMeasureLink::SetHarmonize(bool NewValue) {
  if (FMeasureSource == nullptr) return false;
  FMeasureSource->SetHarmonizeData(this, NewValue);
  return FMeasureSource->GetHarmonizeData(this) == NewValue;
}

void TDXMeasureLink::NewData(TDXDescArraySingle& data) {
  if (OnNewData && FMeasureSource != nullptr) OnNewData(this, data);
}

void TDXMeasureLink::UpdateSettings() {
  if (OnUpdatedSettings && FMeasureSource != nullptr) OnUpdatedSettings(this);
}

void TDXMeasureLink::StateNotify(TDXMeasureSourceState state) {
  if (OnChangedState && FMeasureSource != nullptr) OnChangedState(this, state);
}
