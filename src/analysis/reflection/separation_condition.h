#pragma once
// How well a row of gauges tells an incident from a reflected wave of one frequency: the
// condition number of the least-squares system the separation solves, and the gauge-spacing
// warnings of the regular and bichromatic analyses built on it.
//
// The system has one column per wave, the wave's complex factor at every gauge: incident
// AmpInc[p] e^(-i PhaseInc[p]), reflected AmpRefl[p] e^(+i PhaseRefl[p]). Its 2-norm condition
// number is sqrt(lmax / lmin) of the 2 x 2 Gram matrix: 1 when the columns are orthogonal and of
// equal length (two gauges a quarter wave length apart), growing without bound as the columns
// become parallel (every gauge spacing a multiple of half a wave length, or every spacing a
// small fraction of the wave length). A relative fault of the model or the record reaches the
// separated amplitudes multiplied by up to that number.
#include <string>
#include <vector>

#include "types/dynamic_arrays.h"

// Condition number of the incident/reflected system over the first N gauges (the vectors hold
// at least N values); +infinity when the columns are parallel or a column is zero.
double IncidentReflectedCondition(const TDynamicVector& PhaseInc, const TDynamicVector& AmpInc,
                                  const TDynamicVector& PhaseRefl, const TDynamicVector& AmpRefl,
                                  int N);

// The two limits. For two gauges the condition number is |cot(phase difference / 2)| (or its
// inverse): the warning limit is that of a pair 0.05 wave lengths from a multiple of half a wave
// length (the limit the irregular analysis applies, 0.1 pi of phase), the critical limit that of
// a pair 0.02 wave lengths from it.
double SpacingConditionWarningLimit();
double SpacingConditionCriticalLimit();

// 0 within the warning limit, 1 beyond it, 2 beyond the critical limit (also for a condition
// number that is not finite).
int SpacingConditionLevel(double Condition);

// The condition number of one analysed frequency: Component 0 for a regular wave, else the
// component number (from 1) of the bichromatic list; Order the harmonic order within it.
struct TSpacingCondition {
  int Component = 0;
  int Order = 1;
  double Condition = 1.0;
};

// One sentence per level found, the critical first, listing the frequencies of that level;
// raises Reliability to the worst level. Regular waves name the orders, bichromatic waves the
// component and the order.
void SpacingConditionCheck(const std::vector<TSpacingCondition>& Items, int& Reliability,
                           std::string& Comments);
