#pragma once
// The wave statistics of one elevation series: the zero-down-crossing heights and periods, the
// groupiness factor and the moments of the elevation. The reflection records hold one per wave
// direction; their files keep its fields under the names below with the suffix _I (incident) or
// _R (reflected), in this order. The irregular and bichromatic elevation results of the time
// series analysis hold one each and keep its fields in orders of their own. Heights and
// elevations in m, periods in s, at the scale of the analysed series (the analyses give
// prototype values).
#include <cstdint>

struct TWaveStatistics {
  double Hm = 0.0;               // mean wave height (m)
  double Tm = 0.0;               // mean wave period (s)
  double Hs = 0.0;               // mean of the highest third of the wave heights (m)
  double T_H13 = 0.0;            // mean period of the highest third of the waves (s)
  double Ts = 0.0;               // mean of the longest third of the periods (s)
  double Hmax = 0.0;             // largest wave height (m)
  double THmax = 0.0;            // period of the largest wave (s)
  double H_1_10 = 0.0;           // mean of the highest 1/10 of the wave heights (m)
  double H_1_20 = 0.0;           // mean of the highest 1/20 of the wave heights (m)
  double H_1_50 = 0.0;           // mean of the highest 1/50 of the wave heights (m)
  double H_1_100 = 0.0;          // mean of the highest 1/100 of the wave heights (m)
  double H_1_250 = 0.0;          // mean of the highest 1/250 of the wave heights (m)
  double H_1_500 = 0.0;          // mean of the highest 1/500 of the wave heights (m)
  double H_1_1000 = 0.0;         // mean of the highest 1/1000 of the wave heights (m)
  double H_0_1procent = 0.0;     // wave height exceeded by 0.1 % of the waves (m)
  double H_1procent = 0.0;       // wave height exceeded by 1 % of the waves (m)
  double H_2procent = 0.0;       // wave height exceeded by 2 % of the waves (m)
  double H_5procent = 0.0;       // wave height exceeded by 5 % of the waves (m)
  double H_10procent = 0.0;      // wave height exceeded by 10 % of the waves (m)
  double GFTimeDomain = 0.0;     // groupiness factor GF (-)
  double eta_RMS = 0.0;          // root mean square of the elevation (m)
  double Skewness_beta1 = 0.0;   // skewness b1 of the elevation (-)
  double Kutosis_beta2 = 0.0;    // kurtosis b2 of the elevation (-)
  double Atiltness_beta3 = 0.0;  // atiltness b3, skewness of the time derivative (-)
  double EtaMin = 0.0;           // lowest elevation (m)
  double EtaMax = 0.0;           // highest elevation (m)
  std::int32_t NumOfWaves = 0;   // waves found by the zero-down-crossing analysis
};
