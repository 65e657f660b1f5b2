#pragma once
// The Wave Kinematics calculator without its widgets: one regular wave by up to four theories
// (first-order Stokes, fifth-order Stokes, stream function, cnoidal) with the 13-row result
// table, the chart frame at a time (surface profiles, velocity and acceleration arrows with their
// scales, first-order orbits), the read-out under the mouse, the options, the animation clock
// and the project payload.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/shared/options_store.h"
#include "numeric/cnoidal.h"
#include "tools/calculator_project.h"
#include "types/dynamic_arrays.h"
#include "types/input_ranges.h"
#include "types/user_prompt.h"

inline constexpr const char* kWaveKinematicsType = "Wave Kinematics";
inline constexpr const char* kWaveKinematicsSettingsGroup = "WaveLength";
// The theories in list order.
enum : int { kFirstOrder = 0, kFifthOrder = 1, kStreamFunction = 2, kCnoidal = 3 };
// The theories' names as the window shows them, and as project files hold them in the result
// table's column captions.
extern const char* const kWaveTheoryNames[4];
extern const char* const kWaveTheoryFileNames[4];
// A column caption as written to a project file, and one read from a file as it is shown; other
// captions pass unchanged.
std::string TheoryCaptionForFile(const std::string& Shown);
std::string TheoryCaptionFromFile(const std::string& Stored);
extern const char* const kReadOutCaptions[9];

struct TWaveKinematicsOptions {
  double Density = 1020;
  std::int32_t Stoke1OrderProfilesType = 3;
  std::int32_t StreamFunctionTheoryOrder = 10;
};
// Reads the three values (missing ones, values out of range or of another kind take the default,
// which is written back); Save writes all three.
void LoadWaveKinematicsOptions(TOptionsStore& Store, TWaveKinematicsOptions& O);
void SaveWaveKinematicsOptions(TOptionsStore& Store, const TWaveKinematicsOptions& O);

// The solution fields of the window: the last run's or the opened project's.
struct TWaveKinematicsSolution {
  double WaterDepth = 0, WavePeriod = 0, WaveHeight = 0;
  double L1OrderStoke = 0, U_1Order = 0, Q_1Order = 0;
  double L5OrderStoke = 0, Lambda5OrderStoke = 0, U_5Order = 0, Q_5Order = 0;
  TDynamicMatrix A5, B5, C5, D5, E5;
  double LStreamFunctionTheory = 0, Umean_stream = 0, Q_mean_stream = 0, Q_coef_stream = 0,
         c_abs_stream = 0, R = 0;
  TDynamicVector F_coef, BStream, etaStream;
  std::shared_ptr<CnoidalClass> CnoidalWaveObj;  // null without a valid cnoidal solution
  double LCnoidal = 0;
  std::int32_t CurrentOrDischargeGiven = 0;
  TWaveKinematicsOptions Options;
  // The order N of the stream function solution held (0 without one). The solver's vectors are
  // 2N + 7 long; the option's order is taken when it matches them.
  int StreamOrder() const;
};

// Which theories are checked, in list order.
using TTheoryChecks = std::array<bool, 4>;
// A theory with a solution: first order when checked, the others when checked and solved.
bool TheoryHasSolution(const TWaveKinematicsSolution& S, const TTheoryChecks& Checked, int Theory);

// The number format of the table: at most five significant digits and three decimals, written
// with exactly three decimals (pressures with one).
std::string KinematicsNumberText(double Value);
std::string KinematicsPressureText(double Value);

struct TKinematicsRunResult {
  // An input outside its range (0 h, 1 T, 2 H, 3 U or Q): nothing else is set or changed.
  TInputRefusal Refusal;
  std::vector<std::vector<std::string>> Table;  // 13 rows: caption and one cell per theory
  std::vector<std::pair<std::string, TPromptKind>> Messages;  // in the order they arose
  int Counted = 0;          // theories that count for the chart's range
  bool NoTheories = false;  // "No theories selected"
  bool ParticleMovementsVisible = false;
  std::string Error;  // a theory routine raised: the run ended there
};
// Rebuilds the table and solves the checked theories; h, T, H from the edits and UQ the current
// (CurrentOrDischargeGiven 0) or the discharge. The options of S are used.
TKinematicsRunResult RunWaveKinematics(TWaveKinematicsSolution& S, const TTheoryChecks& Checked,
                                       double h, double T, double H, double UQ);
// True when the last surface harmonic a[N] is above 1 % of a[1] in size, whatever its sign.
bool StreamOrderTooLow(const TDynamicVector& SurfaceCoefficients, int N);
// The cnoidal solution as the calculation makes it (UQ the current or discharge); null when the
// theory objects (ErrorStr set).
std::shared_ptr<CnoidalClass> MakeCnoidal(double h, double H, double T, std::int32_t Given,
                                          double UQ, std::string& ErrorStr);

// The chart's geometry at drawing time: axis ranges and the plot rectangle in pixels.
struct TPlotGeometry {
  double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
  double WidthPx = 100, HeightPx = 100;
  double Scaled20 = 20;  // 20 pixels at the monitor's density
};
struct TArrow {
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};
struct TScaleArrows {
  bool Shown = false;
  double Value = 1;
  std::string Text;
  TArrow Horizontal, Vertical;
};
struct TKinematicsFrame {
  std::array<std::vector<std::pair<double, double>>, 4> Profiles;
  std::array<std::vector<TArrow>, 4> Velocity;
  std::array<std::vector<TArrow>, 3> Acceleration;
  TScaleArrows VelocityScale, AccelerationScale;
  std::vector<std::pair<double, double>> Orbits;  // NaN points break the line between orbits
  std::vector<std::pair<double, double>> Particles;
};
struct TFrameChoices {
  bool Velocity = true, Acceleration = false, Particles = false;
};
// Fills Frame (reusing its memory) for time t.
void DrawKinematicsFrame(const TWaveKinematicsSolution& S, const TTheoryChecks& Checked, double t,
                         const TPlotGeometry& G, const TFrameChoices& Choices,
                         TKinematicsFrame& Frame);
// The value of a scale arrow for factor f: 1, then halved/2.5-divided while f·s > 2, or doubled/
// 2.5-multiplied while f·s < 0.5.
double KinematicsScaleValue(double f);
// The label step of the z axis for the range r (5 <= r/a <= 10).
double KinematicsZAxisStep(double r);

// The nine read-out rows (kx, z, eta, u, w, du/dt, dw/dt, pd, p) for the point (kx, z) at t = 0:
// one cell per theory; a point above a theory's surface shows the surface and "Out of Range".
std::array<std::array<std::string, 4>, 9> KinematicsReadOut(const TWaveKinematicsSolution& S,
                                                            const TTheoryChecks& Checked, double kx,
                                                            double z);

// The animation time: a monotonic clock (seconds) times the speed in percent, modulo T. A speed
// change keeps the time reached.
class TAnimationClock {
 public:
  std::function<double()> Now;  // seconds of a monotonic clock
  TAnimationClock();
  void Start(double Speed);
  void SetSpeed(double Speed);
  double Time(double T) const;  // 0 .. T
 private:
  double Start_ = 0, Base_ = 0, Speed_ = 100;
};

// The project payload.
struct TWaveKinematicsState {
  std::vector<bool> Checked{true, true, true, true};
  std::string WaterDepth, WavePeriod, WaveHeight;
  std::int32_t CalculationType = 0;
  std::string UQ = "0";
  TWaveKinematicsSolution Solution;
  bool OutputShown = false;
  std::int32_t TableRows = 0, TableColumns = 0;
  std::vector<std::string> TableCells;  // (rows + 1) x columns
  bool VelocityVectors = true, AccelerationVectors = false, ParticleMovements = false;
  std::int32_t AnimationSpeed = 100;
  bool Animating = false;
};
void WriteWaveKinematicsPayload(TMyFileStream& s, const TWaveKinematicsState& S);
void TextWriteWaveKinematicsPayload(TTextFile& F, const TWaveKinematicsState& S);
// Items a version lacks keep their values (the caller sets the defaults of old files); values read
// before a failure stay. The cnoidal object is not rebuilt here.
void ReadWaveKinematicsPayload(TMyFileStream& s, TWaveKinematicsState& S, double Version);
void TextReadWaveKinematicsPayload(TTextFile& F, TWaveKinematicsState& S, double Version);

// The stream function solution file; false (nothing written) without a solution.
bool ExportStreamFunctionSolution(const std::string& FileName, const TWaveKinematicsSolution& S);
