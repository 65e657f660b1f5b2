#pragma once
// The input and result records of the cylinder load calculator.
#include <cstdint>
#include <string>
#include <vector>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

// The settings of one cylinder load calculation. The project stream holds the first 21 fields
// only; Density, Stoke1OrderProfilesType, StreamFunctionTheoryOrder, DirNo and AngleInterval are
// not stored there.
struct TCylinderInputRecord {
  double SampleFreq = 0.0;       // sample frequency of the computed series (Hz)
  double SampleDuration = 0.0;   // length of the computed series (s)
  std::int32_t No_dz_Steps = 0;  // number of vertical integration intervals over the water column
  double Diameter = 0.0;         // pile diameter (m)
  double CM = 0.0;               // inertia coefficient (added mass coefficient + 1)
  double CD = 0.0;               // drag coefficient
  bool InclSlamming = false;     // slamming forces are included
  std::int32_t WaveType = 0;     // 0 regular waves, 1 irregular waves
  std::int32_t Wave3DType = 0;   // 0 long-crested waves (2D), 1 short-crested waves
  // the spectrum of irregular waves, as a code of the spectrum choice of the cylinder window
  std::int32_t WaveSpectrum = 0;
  double Fetch = 0.0;      // fetch (km)
  double WindSpeed = 0.0;  // wind speed (m/s)
  // wave height H of regular waves, significant wave height Hm0 of irregular waves (m)
  double WaveHeight = 0.0;
  double WavePeriod = 0.0;  // wave period T of regular waves, peak period Tp of irregular waves (s)
  double PeakEnhancementFactor = 0.0;  // peak enhancement factor γ of the spectrum
  double WaterDepth = 0.0;             // water depth (m)
  // directional spreading function of short-crested waves: 0 cosine distribution, 1 normal
  // circular distribution
  std::int32_t DirSpreadDist = 0;
  double DirSpreadValue = 0.0;  // spreading parameter s
  // wave theory of regular waves: 0 Stokes 1st order, 1 Stokes 5th order, 2 stream function
  std::int32_t RegularTheory = 0;
  // 0 the current velocity U is given, 1 the discharge is given
  std::int32_t CurrentOrDischargeGiven = 0;
  double CurrentQorUValue = 0.0;  // the depth-averaged current velocity (m/s) or the discharge
  double Density = 0.0;           // density of water (kg/m³)
  // how the velocity and acceleration profiles of the 1st-order theory are extended above the
  // still water level
  std::int32_t Stoke1OrderProfilesType = 0;
  std::int32_t StreamFunctionTheoryOrder = 0;  // order N of the stream function theory
  std::int32_t DirNo = 0;  // number of directions of short-crested waves within the angle interval
  // degrees to each side of the mean direction over which short-crested waves are generated (90
  // recommended)
  double AngleInterval = 0.0;
};

// The results of one cylinder load calculation.
struct TCylinderResultsOutputRecord {
  bool Succesfull = false;                    // the calculation succeeded
  double dz = 0.0;                            // vertical integration step (m)
  std::int32_t NoExtraSlamming_dz_Steps = 0;  // number of extra vertical steps added for slamming
  std::int32_t FmaxIndex = 0;   // index of the time step with the largest overall force
  TDynamicVector Eta;           // the surface elevation signal (m)
  TDynamicVector EtaFront;      // the surface elevation at the front of the cylinder (m)
  TDynamicVector OverallForce;  // the total force on the cylinder as a signal (N)
  TDynamicVector OverallOverturningMoment;  // the overturning moment as a signal (Nm)
  TSingleMatrixBlock ForcePerUnitLength;    // force per unit length (N/m) over the water column
  double MaxForcePerUnitLength = 0.0;       // largest force per unit length (N/m)
  TDynamicMatrix EtaMaxDist;                // distribution of the surface elevation maxima
  TDynamicMatrix FMaxDist;                  // distribution of the force maxima
  TDynamicMatrix MMaxDist;                  // distribution of the moment maxima
  std::int32_t NumOfMaxPeaksEta = 0;        // number of maxima of the surface elevation
  std::int32_t NumOfMaxPeaksF = 0;          // number of maxima of the force
  std::int32_t NumOfMaxPeaksM = 0;          // number of maxima of the moment
  double EtaMax = 0.0;                      // highest surface elevation maximum (m)
  double Eta1_3 = 0.0;     // mean of the highest 1/3 of the maxima of the surface elevation (m)
  double Eta1_10 = 0.0;    // mean of the highest 1/10 of the maxima of the surface elevation (m)
  double Eta1_20 = 0.0;    // mean of the highest 1/20 of the maxima of the surface elevation (m)
  double Eta1_50 = 0.0;    // mean of the highest 1/50 of the maxima of the surface elevation (m)
  double Eta1_100 = 0.0;   // mean of the highest 1/100 of the maxima of the surface elevation (m)
  double Eta1_250 = 0.0;   // mean of the highest 1/250 of the maxima of the surface elevation (m)
  double Eta1_500 = 0.0;   // mean of the highest 1/500 of the maxima of the surface elevation (m)
  double Eta1_1000 = 0.0;  // mean of the highest 1/1000 of the maxima of the surface elevation (m)
  double Eta10p = 0.0;     // maximum of the surface elevation (m) exceeded by 10 % of the maxima
  double Eta5p = 0.0;      // maximum of the surface elevation (m) exceeded by 5 % of the maxima
  double Eta2p = 0.0;      // maximum of the surface elevation (m) exceeded by 2 % of the maxima
  double Eta1p = 0.0;      // maximum of the surface elevation (m) exceeded by 1 % of the maxima
  double Eta01p = 0.0;     // maximum of the surface elevation (m) exceeded by 0.1 % of the maxima
  double FMax = 0.0;       // largest force maximum (N)
  double F1_3 = 0.0;       // mean of the highest 1/3 of the maxima of the force (N)
  double F1_10 = 0.0;      // mean of the highest 1/10 of the maxima of the force (N)
  double F1_20 = 0.0;      // mean of the highest 1/20 of the maxima of the force (N)
  double F1_50 = 0.0;      // mean of the highest 1/50 of the maxima of the force (N)
  double F1_100 = 0.0;     // mean of the highest 1/100 of the maxima of the force (N)
  double F1_250 = 0.0;     // mean of the highest 1/250 of the maxima of the force (N)
  double F1_500 = 0.0;     // mean of the highest 1/500 of the maxima of the force (N)
  double F1_1000 = 0.0;    // mean of the highest 1/1000 of the maxima of the force (N)
  double F10p = 0.0;       // maximum of the force (N) exceeded by 10 % of the maxima
  double F5p = 0.0;        // maximum of the force (N) exceeded by 5 % of the maxima
  double F2p = 0.0;        // maximum of the force (N) exceeded by 2 % of the maxima
  double F1p = 0.0;        // maximum of the force (N) exceeded by 1 % of the maxima
  double F01p = 0.0;       // maximum of the force (N) exceeded by 0.1 % of the maxima
  double MMax = 0.0;       // largest moment maximum (Nm)
  double M1_3 = 0.0;       // mean of the highest 1/3 of the maxima of the moment (Nm)
  double M1_10 = 0.0;      // mean of the highest 1/10 of the maxima of the moment (Nm)
  double M1_20 = 0.0;      // mean of the highest 1/20 of the maxima of the moment (Nm)
  double M1_50 = 0.0;      // mean of the highest 1/50 of the maxima of the moment (Nm)
  double M1_100 = 0.0;     // mean of the highest 1/100 of the maxima of the moment (Nm)
  double M1_250 = 0.0;     // mean of the highest 1/250 of the maxima of the moment (Nm)
  double M1_500 = 0.0;     // mean of the highest 1/500 of the maxima of the moment (Nm)
  double M1_1000 = 0.0;    // mean of the highest 1/1000 of the maxima of the moment (Nm)
  double M10p = 0.0;       // maximum of the moment (Nm) exceeded by 10 % of the maxima
  double M5p = 0.0;        // maximum of the moment (Nm) exceeded by 5 % of the maxima
  double M2p = 0.0;        // maximum of the moment (Nm) exceeded by 2 % of the maxima
  double M1p = 0.0;        // maximum of the moment (Nm) exceeded by 1 % of the maxima
  double M01p = 0.0;       // maximum of the moment (Nm) exceeded by 0.1 % of the maxima
  std::int32_t Reliabillity = 0;  // warning level of the result (0 none)
  std::string Comments;           // warnings and remarks on the result
};
