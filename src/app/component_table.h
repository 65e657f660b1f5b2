#pragma once
// The 25 components of the workbench: side-bar texts, action and factory names, caption
// prefixes and the project type string their project files carry.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TComponentKind : std::int32_t {
  DataAcquisition,
  PostAnalyses,
  ShowSampledSignal,
  CompareSignals,
  DataFileConversion,
  WaveGaugeCalibration,
  Filtering,
  GenerateTimeSeries,
  ModifySignals,
  ConvertPressureToElevation,
  TimeSeriesAnalysis,
  ReflectionAnalysis,
  WaveAnalysis3D,
  CurveFitting,
  ArmourStability,
  CaissonStability,
  CoreScaling,
  SurfSimilarity,
  Shoaling,
  WaveHeightDistribution,
  WaveKinematics,
  SPMHindcast,
  StandardSpectra,
  SpreadingConverter,
  Cylinder,
};

inline constexpr std::size_t kComponentCount = 25;

struct TComponentInfo {
  TComponentKind Kind;
  const char* ButtonText;     // the side-bar text (the action caption without its two blanks)
  const char* ActionName;     // e.g. "TimeSeriesAnalysisExecute"
  const char* FactoryName;    // e.g. "CreateMDIChildTimeSeriesAnalysis"
  const char* WindowClass;    // e.g. "TFormTimeSeriesMain"
  const char* CaptionPrefix;  // e.g. "Time Series Analysis - "
  const char* ProjectType;    // e.g. "Time Series Analysis"
  const char* Hint;           // the side-bar tooltip; empty for none
  const char* Category;       // the side-bar category
};

// In side-bar order (which is also the order of the component table).
const std::array<TComponentInfo, kComponentCount>& ComponentTable();
const TComponentInfo& ComponentInfo(TComponentKind kind);

// The component whose project type equals `projectType` exactly (case-sensitive).
std::optional<TComponentKind> ComponentOfProjectType(std::string_view projectType);

// The caption a component window shows: its prefix followed by the project file name, or by
// "Noname" for a new window.
std::string ComponentCaption(TComponentKind kind, std::string_view fileName);
inline constexpr const char* kNonameProject = "Noname";

// The side-bar categories, top to bottom.
const std::array<const char*, 6>& SideBarCategories();

// The choices of the select-type-of-analysis dialog, in combo order.
struct TSelectTypeChoice {
  const char* Caption;
  TComponentKind Kind;
};
const std::array<TSelectTypeChoice, 10>& SelectTypeChoices();

// Tooltip and message of a component whose window is not part of this build.
inline constexpr const char* kNotAvailableInThisVersion = "Not available in this version";
