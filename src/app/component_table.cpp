/*
 * Keeps the fixed descriptions of the workbench components in one constant table and answers
 * lookups on it. A kind is turned into its row by using the enum value as the index, so the rows
 * must stand in enum order; a project type string is turned back into a kind by scanning the rows.
 * Captions are built from the prefix in the row found. The category list and the choices of the
 * type dialog are separate constants whose texts must be kept in step with the table by hand.
 * Everything is built at compile time and handed out by const reference, so there is no order of
 * calls to respect.
 */
#include "app/component_table.h"

namespace {
using K = TComponentKind;
// Row n must describe the component with enum value n, because ComponentInfo indexes by that value
// and never looks at Kind: Filtering is 6 and its row is the seventh. A new component needs its
// enum entry, its row at the same position and a higher kComponentCount. Too many rows do not
// compile, but too few do: the remaining rows are then filled with null pointers, which
// ComponentOfProjectType must not compare. ButtonText and ProjectType may differ, as in
// "Reflection Analysis" and "Reflection", so one cannot stand in for the other.
constexpr std::array<TComponentInfo, kComponentCount> kTable{{
    {K::DataAcquisition, "Data Acquisition", "DataAcquistitionExecute",
     "CreateMDIChildDataAcqusition", "TFormDataAcquisition", "Data Acquisition - ",
     "Data Acquisition",
     "Data Acquisition. National Instruments and Data Translation boards are supported", "Sample"},
    {K::PostAnalyses, "Post Analyses", "PostAnalysesExecute", "CreateMDIChildPostAnalyses",
     "TFormPostAnalyses", "Post Analyses - ", "Post Analyses", "Post Analyses Definition",
     "Sample"},
    {K::ShowSampledSignal, "Show Signal", "ShowSampledSignalExecute",
     "CreateMDIChildShowSampledSignal", "TFormShowSampledSignal", "Show Sampled Signal - ",
     "Show Sampled Signal", "Show Sampled Signal", "Sample"},
    {K::CompareSignals, "Compare Signals", "CompareSignalsExecute", "CreateMDIChildCompareSignals",
     "TFormCompareSignals", "Compare Signals - ", "Compare Signals", "Compare two signals",
     "Sample"},
    {K::DataFileConversion, "Data File Conversion", "DataFileConversionExecute",
     "CreateMDIChildDataFileConversion", "TFormDataFileConversion", "Data File Conversion - ",
     "Data File Conversion", "Data File Conversion", "Sample"},
    {K::WaveGaugeCalibration, "Wave Gauge Calibration", "CalibrationCoefficientExecute",
     "CreateMDIChildCalibrationCoefficient", "TFormWaveGaugeCalibrator",
     "Wave Gauge Calibration - ", "Wave Gauge Calibration", "Calibration Coefficient", "Sample"},
    {K::Filtering, "Filtering", "FilteringExecute", "CreateMDIChildFiltering", "TFormFiltering",
     "Filtering - ", "Filtering", "Filtering", "Filtering"},
    {K::GenerateTimeSeries, "Generate Time Series", "GenerateTimeSeriesExecute",
     "CreateMDIChildGenerateTimeSeries", "TFormGenerateTimeSeries", "Generate Time Series - ",
     "Generate Time Series", "Generate Time Series", "Time Series"},
    {K::ModifySignals, "Modify Signals", "ModifySignalsExecute", "CreateMDIChildModifySignal",
     "TFormModifySignal", "Modify Signals - ", "Modify Signals", "Modify signals", "Time Series"},
    {K::ConvertPressureToElevation, "Pressure to Elevation", "ConvertPressureToElevationExecute",
     "CreateMDIChildConvertPressureToElevation", "TFormConvertPressureToElevation",
     "Convert Pressure to Elevation - ", "Convert Pressure to Elevation",
     "Convert Pressure to Elevation", "Time Series"},
    {K::TimeSeriesAnalysis, "Time Series Analysis", "TimeSeriesAnalysisExecute",
     "CreateMDIChildTimeSeriesAnalysis", "TFormTimeSeriesMain", "Time Series Analysis - ",
     "Time Series Analysis", "Time Series Analysis", "Time Series"},
    {K::ReflectionAnalysis, "Reflection Analysis", "ReflectionAnalysisExecute",
     "CreateMDIChildReflection", "TFormReflectionMain", "Reflection Analysis - ", "Reflection",
     "Reflection Analysis", "Time Series"},
    {K::WaveAnalysis3D, "3D Wave Analysis", "WaveAnalysis3DExecute", "CreateMDIChildWaveAnalysis3D",
     "TFormWaveAnalysis3D", "3D Wave Analysis - ", "3D Wave Analysis", "3D Wave Analysis",
     "Time Series"},
    {K::CurveFitting, "Curve Fitting", "CurveFittingExecute", "CreateMDIChildCurveFitting",
     "TFormDataFit", "Curve Fitting - ", "Curve Fitting", "Non-linear regression", "Curve Fitting"},
    {K::ArmourStability, "Armour Stability", "ArmourStabilityExecute",
     "CreateMDIChildArmourStability", "TFormArmourStability", "Armour Stability - ",
     "Armour Stability", "Breakwater Front Armour Stability", "Breakwater"},
    {K::CaissonStability, "Caisson Stability", "CaissonStabilityExecute",
     "CreateMDIChildCaissonStability", "TFormCaissonStability", "Caisson Stability - ",
     "Caisson Stability", "Caisson Stability", "Breakwater"},
    {K::CoreScaling, "Core Scaling", "CoreScalingExecute", "CreateMDIChildCoreScaling",
     "TFormCoreScaling", "Core Scaling - ", "Core Scaling", "Core Scaling", "Breakwater"},
    {K::SurfSimilarity, "Surf Similarity", "SurfSimilarityExecute", "CreateMDIChildSurfSimilarity",
     "TFormSurfSimilarity", "Surf Similarity - ", "Surf Similarity", "Surf Similarity Calculator",
     "Simple Tools"},
    {K::Shoaling, "Shoaling and Refraction", "ShoalingExecute", "CreateMDIChildShoaling",
     "TFormShoaling", "Shoaling - ", "Shoaling", "Shoaling and Refraction", "Simple Tools"},
    {K::WaveHeightDistribution, "Wave Height Distribution", "WaveHeightDistributionExecute",
     "CreateMDIChildWaveHeightDistribution", "TFormWaveHeightDistribution",
     "Wave Height Distribution - ", "Wave Height Distribution", "Wave Height Distribution",
     "Simple Tools"},
    {K::WaveKinematics, "Wave Kinematics", "WaveLengthExecute", "CreateMDIChildWaveLength",
     "TFormWaveLength", "Wave Kinematics - ", "Wave Kinematics",
     "Wavelength and Kinematics Calculator", "Simple Tools"},
    {K::SPMHindcast, "Hindcast", "SPMHindcastExecute", "CreateMDIChildSPMHindcast",
     "TFormSPMHindcast", "SPM Hindcast - ", "SPM Hindcast", "SPM Hindcast", "Simple Tools"},
    {K::StandardSpectra, "Standard Spectra", "StandardSpectraExecute",
     "CreateMDIChildStandardSpectra", "TFormStandardSpectra", "Standard Spectra - ",
     "Standard Spectra", "Standard Spectra", "Simple Tools"},
    {K::SpreadingConverter, "3D Spreading Converter", "SpreadingConverterExecute",
     "CreateMDIChildSpreadingConverter", "TFormSpreadingConverter", "Spreading Converter - ",
     "Spreading Converter", "Spreading Converter", "Simple Tools"},
    {K::Cylinder, "Cylinder", "CylinderExecute", "CreateMDIChildCylinder", "TFormCylinder",
     "Cylinder - ", "Cylinder", "", "Simple Tools"},
}};

// Each Category text in kTable is spelled exactly like one of these, and the rows are grouped in
// this same order. A new category also needs the array size changed here, in the accessor and in
// the header.
constexpr std::array<const char*, 6> kCategories{"Sample",        "Filtering",  "Time Series",
                                                 "Curve Fitting", "Breakwater", "Simple Tools"};

// The position in this list is not the enum value: entry 1 is WaveGaugeCalibration, whose value is
// 5, and CompareSignals comes after WaveAnalysis3D. A combo index must therefore be mapped through
// Kind and not cast. The captions repeat the ButtonText of their rows, so a renamed button has to
// be changed here too.
constexpr std::array<TSelectTypeChoice, 10> kSelectTypeChoices{{
    {"Show Signal", K::ShowSampledSignal},
    {"Wave Gauge Calibration", K::WaveGaugeCalibration},
    {"Data File Conversion", K::DataFileConversion},
    {"Filtering", K::Filtering},
    {"Pressure to Elevation", K::ConvertPressureToElevation},
    {"Time Series Analysis", K::TimeSeriesAnalysis},
    {"Reflection Analysis", K::ReflectionAnalysis},
    {"3D Wave Analysis", K::WaveAnalysis3D},
    {"Compare Signals", K::CompareSignals},
    {"Modify Signals", K::ModifySignals},
}};
}  // namespace

// The reference is to static storage, so it and the texts it leads to stay valid for the whole
// run.
const std::array<TComponentInfo, kComponentCount>& ComponentTable() { return kTable; }

// Takes constant time, with no search. The kind must be one of the declared enumerators.
const TComponentInfo& ComponentInfo(TComponentKind kind) {
  // The index is not range checked: a value cast from a number has to lie in 0 to 24 before it
  // gets here.
  return kTable[static_cast<std::size_t>(kind)];
}

// Compares whole strings row by row and returns at the first match. The project types in the table
// are all different, so the order of the rows does not affect the answer; a duplicate would hide
// the later component.
std::optional<TComponentKind> ComponentOfProjectType(std::string_view projectType) {
  for (const TComponentInfo& info : kTable)
    if (projectType == info.ProjectType) return info.Kind;
  // Reached for an unknown type, including one that is a button text only: "Hindcast" finds
  // nothing, while "SPM Hindcast" gives SPMHindcast.
  return std::nullopt;
}

// The file name is appended as given, path and extension included. The name for a new window is
// not filled in here: the caller passes kNonameProject, and an empty name leaves the bare prefix.
// For example, ReflectionAnalysis with "a.MGP" gives "Reflection Analysis - a.MGP".
std::string ComponentCaption(TComponentKind kind, std::string_view fileName) {
  return std::string(ComponentInfo(kind).CaptionPrefix) + std::string(fileName);
}

const std::array<const char*, 6>& SideBarCategories() { return kCategories; }

const std::array<TSelectTypeChoice, 10>& SelectTypeChoices() { return kSelectTypeChoices; }
