#pragma once
// Where a record, an options set or a dialog keeps the band-pass options (the length scale
// aside): one pointer to member per option. Every place that copies, compares or shows the
// options walks these maps instead of naming each field, so a record's fields are named once.
#include <cstdint>
#include <string>
#include <type_traits>

// The fields of Rec that hold the band-pass options; Flag, Real and Int are the types it keeps
// the switches, the frequencies and factors, and the scale and min/max choices in.
template <class Rec, class Flag = bool, class Real = double, class Int = std::int32_t>
struct TBandPassFields {
  Flag Rec::*DoHighPassFiltfpDependent;
  Flag Rec::*DoHighPassFiltfpIndependent;
  Flag Rec::*DoLowPassFiltfpDependent;
  Flag Rec::*DoLowPassFiltfpIndependent;
  Real Rec::*CutOffLowBoundLimit;
  Real Rec::*CutOffTopBoundLimit;
  Real Rec::*CutOffLowBoundLimitFactor;
  Real Rec::*CutOffTopBoundLimitFactor;
  Int Rec::*LowPassFiltfpIndependentScale;
  Int Rec::*HighPassFiltfpIndependentScale;
  Int Rec::*LowPassMinMax;
  Int Rec::*HighPassMinMax;
};

// Calls Visit once per option, in the order above, with that option's member of every map.
template <class Visit, class... Maps>
constexpr void ForEachBandPassField(Visit&& V, const Maps&... M) {
  V(M.DoHighPassFiltfpDependent...);
  V(M.DoHighPassFiltfpIndependent...);
  V(M.DoLowPassFiltfpDependent...);
  V(M.DoLowPassFiltfpIndependent...);
  V(M.CutOffLowBoundLimit...);
  V(M.CutOffTopBoundLimit...);
  V(M.CutOffLowBoundLimitFactor...);
  V(M.CutOffTopBoundLimitFactor...);
  V(M.LowPassFiltfpIndependentScale...);
  V(M.HighPassFiltfpIndependentScale...);
  V(M.LowPassMinMax...);
  V(M.HighPassMinMax...);
}

// The map of a record whose fields carry the options' own names.
template <class Rec>
inline constexpr TBandPassFields<Rec, decltype(Rec::DoHighPassFiltfpDependent),
                                 decltype(Rec::CutOffLowBoundLimit), decltype(Rec::LowPassMinMax)>
    kPlainBandPassFields{&Rec::DoHighPassFiltfpDependent,
                         &Rec::DoHighPassFiltfpIndependent,
                         &Rec::DoLowPassFiltfpDependent,
                         &Rec::DoLowPassFiltfpIndependent,
                         &Rec::CutOffLowBoundLimit,
                         &Rec::CutOffTopBoundLimit,
                         &Rec::CutOffLowBoundLimitFactor,
                         &Rec::CutOffTopBoundLimitFactor,
                         &Rec::LowPassFiltfpIndependentScale,
                         &Rec::HighPassFiltfpIndependentScale,
                         &Rec::LowPassMinMax,
                         &Rec::HighPassMinMax};

// The map of an options dialog's control values (check states, edit texts, item indices) under
// the names of its check boxes, edits and combo boxes.
template <class Controls>
inline constexpr TBandPassFields<Controls, bool, std::string, int> kBandPassControlFields{
    &Controls::HighPassfp,
    &Controls::HighPassGenerel,
    &Controls::LowPassfp,
    &Controls::LowPassGenerel,
    &Controls::CutOffLowBoundLimit,
    &Controls::CutOffTopBoundLimit,
    &Controls::CutOffLowBoundLimitFactor,
    &Controls::CutOffTopBoundLimitFactor,
    &Controls::LowPassScale,
    &Controls::HighPassScale,
    &Controls::LowpassMinMax,
    &Controls::HighpassMinMax};

// Copies every option from Src's fields into Dst's.
template <class Dst, class DstMap, class Src, class SrcMap>
constexpr void CopyBandPassFields(Dst& D, const DstMap& DM, const Src& S, const SrcMap& SM) {
  ForEachBandPassField([&](auto d, auto s) { D.*d = S.*s; }, DM, SM);
}

// The same where some values change their type on the way (a number and the text of its edit):
// Convert(From, To&) stores such a value, the others are copied.
template <class Dst, class DstMap, class Src, class SrcMap, class Convert>
constexpr void CopyBandPassFields(Dst& D, const DstMap& DM, const Src& S, const SrcMap& SM,
                                  Convert&& C) {
  ForEachBandPassField(
      [&](auto d, auto s) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(D.*d)>,
                                     std::remove_cvref_t<decltype(S.*s)>>)
          D.*d = S.*s;
        else
          C(S.*s, D.*d);
      },
      DM, SM);
}
