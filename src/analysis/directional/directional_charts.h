#pragma once
// The result charts of the 3D Wave Analysis window without widgets: the points of every series
// of the BDM and MLM chart for one file (by the chart's fixed series positions), the rose plot
// (cells, rings, labels, compass rays), the export tables of the charts, and the standard
// spreading distribution overlay.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/directional/directional_records.h"
#include "analysis/directional/directional_result_tables.h"
#include "types/dynamic_arrays.h"

// Series positions of the BDM chart.
namespace bdm_series {
inline constexpr int Incident = 0, Reflected = 1, RefCoef = 2, MainDirInc1 = 3, MainDirRefl1 = 6,
                     SpreadInc1 = 9, SpreadRefl1 = 12, Surface = 15, ColorGrid = 16, Target = 17,
                     Rose = 18, RoseDirections = 19, Spreading = 20, TargetSpreading = 21,
                     Count = 22;
}
// Series positions of the MLM chart.
namespace mlm_series {
inline constexpr int Incident = 0, Reflected = 1, RefCoef = 2, MainDirInc = 3, MainDirRefl = 4,
                     SpreadInc = 5, SpreadRefl = 6, Surface = 7, ColorGrid = 8, Target = 9,
                     Rose = 10, RoseDirections = 11, Spreading = 12, TargetSpreading = 13,
                     Count = 14;
}

// The ring step h of the rose plot and the ring count K = ceil(Fmax/h - 0.5). False (h 0, K 0)
// when Fmax is not positive and finite: the rose then has no rings.
bool RoseRingStep(double Fmax, double& h, std::int32_t& K);

struct TSeriesPoints {
  TDynamicVector X, Y, Z;
  std::size_t Count() const { return X.size(); }
  void Add(double x, double y) { X.push_back(x), Y.push_back(y); }
  void Add(double x, double y, double z) { X.push_back(x), Y.push_back(y), Z.push_back(z); }
};

// One cell of the rose: radius r0 .. r1 (Hz) and the polar angles a0, a1 (radians, direction 0
// up and clockwise), coloured by Z.
struct TRoseCell {
  double R0 = 0, R1 = 0, A0 = 0, A1 = 0, Z = 0;
};

// The screen angle (radians anticlockwise from the screen's +x, as the cells' A0 and A1) halfway
// between two compass rays where the rose holds the least energy (Z times the cell's area),
// Angles and Weights one per cell: the ring labels stand there, clear of the data. Ties go to
// the lower right diagonal, then the other diagonals.
double QuietestRoseAngle(const std::vector<double>& Angles, const std::vector<double>& Weights);
double QuietestRoseAngle(const std::vector<TRoseCell>& Cells);

struct TDirectionalChartData {
  bool Failed = true;  // the method gave no directional spectrum for the file
  // The spectra were placed for stairs (piecewise constant plot mode): each point half a bin to
  // the left. The exports read this, not the plot mode of the moment.
  bool Stairs = false;
  std::int32_t Step = 0;
  double Fmax = 0, Smax = 0, df = 0, dTheta = 0, ThetaPeak = 0;
  std::int32_t SurfaceRows = 0, Directions = 0;
  std::vector<TSeriesPoints> Series;  // by position; the two surfaces hold x, y, z
  std::vector<TRoseCell> Rose;
  // Rings (m = 1 .. K at m h) with their labels, and the 12 compass rays (end points, labels).
  double RingStep = 0;
  std::int32_t Rings = 0;
  std::vector<std::string> RingLabels;
  bool LabelsLeft = true, LabelsTop = true;
  std::vector<double> RayX, RayY;
  std::vector<std::string> RayLabels;
};

// The chart of one file. Stairs: the spectra are area series drawn as stairs (piecewise constant
// plot mode), each point placed half a bin to the left.
TDirectionalChartData BuildDirectionalChartData(TDirectionalMethod Method,
                                                const T3DWaveAnalysisResultsInputRecord& In,
                                                const T3DWaveAnalysisResultsOutputRecord& Out,
                                                bool Stairs);

// What the export of a chart series writes: the series' points; the incident and reflected
// spectra shifted back to the bin frequencies when they were placed for stairs.
TSeriesPoints DirectionalExportPoints(const TDirectionalChartData& Data, TDirectionalMethod Method,
                                      int Position);

// The standard spreading distribution overlay: type 0 Gaussian (p = sigma in degrees),
// 1 Longuet-Higgins s, 2 Longuet-Higgins s1, 3 normal circular (A); main direction Theta0 in
// degrees. 183 points from Theta0 - 90 to Theta0 + 90, each x reduced once into [0, 360].
// Raises EMarelogError when the distribution's peak is not positive and finite.
TSeriesPoints StandardSpreadingPoints(std::int32_t Type, double Theta0, double p);
// The label of the parameter edit by type.
std::string SpreadingParameterLabel(std::int32_t Type);

// What the spreading distribution dialog starts with for the file Selected on the chart of
// Method: the level-2 incident main direction and, by Type, the level-2 incident spreading in
// degrees (0), the fitted s (1), or s1 (2) or A (3) converted from the level-2 spreading; both in
// fixed notation with 2 decimals. Only with two or more files and a successful result of that
// method for Selected; MainDir alone when the spreading has no parameter of the type (beyond the
// widest the type reaches).
struct TSpreadingPrefill {
  std::string MainDir, SpreadingPar;  // SpreadingPar empty: leave the edit as it is
};
std::optional<TSpreadingPrefill> StandardSpreadingPrefill(
    std::int32_t Type, TDirectionalMethod Method, std::int32_t NoDataFiles,
    const T3DWaveAnalysisResultsOutputArray& Out, std::int32_t Selected);
