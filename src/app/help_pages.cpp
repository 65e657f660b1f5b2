/*
 * Maps a component kind to the file name of its help page and to the title that page carries. The
 * page comes from a fixed switch that returns string literals, so the pointer stays valid for the
 * whole run and is not to be freed. The title is derived from the caption prefix in the component
 * table instead of being kept as a second list of names.
 */
#include "app/help_pages.h"

const char* ComponentHelpPage(TComponentKind Kind) {
  using K = TComponentKind;
  switch (Kind) {
    case K::DataAcquisition:
      return "acquisition.html";
    case K::PostAnalyses:
      return "postanalyses.html";
    case K::ShowSampledSignal:
      return "showsignal.html";
    case K::CompareSignals:
      return "comparesignals.html";
    case K::DataFileConversion:
      return "conversion.html";
    case K::WaveGaugeCalibration:
      return "calibration.html";
    case K::Filtering:
      return "filtering.html";
    case K::GenerateTimeSeries:
      return "generate.html";
    case K::ModifySignals:
      return "modifysignals.html";
    case K::ConvertPressureToElevation:
      return "pressure.html";
    case K::TimeSeriesAnalysis:
      return "timeseries.html";
    case K::ReflectionAnalysis:
      return "reflection.html";
    case K::WaveAnalysis3D:
      return "wave3d.html";
    case K::CurveFitting:
      return "curvefitting.html";
    case K::ArmourStability:
      return "armour.html";
    case K::CaissonStability:
      return "caisson.html";
    case K::CoreScaling:
      return "corescaling.html";
    case K::SurfSimilarity:
      return "surfsimilarity.html";
    case K::Shoaling:
      return "shoaling.html";
    case K::WaveHeightDistribution:
      return "waveheights.html";
    case K::WaveKinematics:
      return "kinematics.html";
    case K::SPMHindcast:
      return "hindcast.html";
    case K::StandardSpectra:
      return "standardspectra.html";
    case K::SpreadingConverter:
      return "spreading.html";
    case K::Cylinder:
      return "cylinder.html";
  }
  // Reached by a kind that has no case above. The switch has no default, so a compiler that warns
  // about unhandled enumerators can still point to a newly added kind.
  return "index.html";
}

std::string ComponentHelpTitle(TComponentKind Kind) {
  std::string title = ComponentInfo(Kind).CaptionPrefix;
  const std::string tail = " - ";
  // The length test must come first: for a prefix shorter than three characters the unsigned
  // subtraction would wrap and compare would throw std::out_of_range. "Abc - " has 6 characters
  // and keeps the first 3; a prefix without the tail is returned unchanged.
  if (title.size() >= tail.size() &&
      title.compare(title.size() - tail.size(), tail.size(), tail) == 0)
    title.resize(title.size() - tail.size());
  return title;
}
