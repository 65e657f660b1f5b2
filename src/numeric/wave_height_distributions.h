#pragma once
// Theoretical distributions of individual wave heights: Rayleigh (deep water), Glukhovsky
// (widening with the ratio of mean height to depth) and the composite Weibull distribution of
// Battjes & Groenendijk (2000) for shallow foreshores. For each, the height exceeded with
// probability P and the mean of the highest fraction P of the waves (heights in metres).
// P must lie in (0, 1]; invalid inputs raise EMarelogError.

double RayleighWaveHeightFromHmean(double P, double Hmean);
double RayleighWaveHeightFromHs(double P, double Hs);
double RayleighMeanOfHighestFraction(double P, double Hmean);

double GlukhovskyWaveHeight(double P, double Hmean, double Depth);
double GlukhovskyMeanOfHighestFraction(double P, double Hmean, double Depth);

// M0 is the zeroth spectral moment, TanSlope the bottom slope. Sets the transitional height Htr,
// the scale heights H1 and H2 of the two laws, the exceedance probability PTr of Htr, and Valid
// (false when the transition lies so high that the Rayleigh law applies).
void BattjesGroenendijkParameters(double M0, double Depth, double TanSlope, double& Htr, double& H1,
                                  double& H2, double& PTr, bool& Valid);
// With UseBG false both give the Rayleigh results for Hmean.
double BattjesGroenendijkWaveHeight(double P, double PTr, double H1, double H2, double Hmean,
                                    bool UseBG);
double BattjesGroenendijkMeanOfHighestFraction(double P, double Htr, double H1, double H2,
                                               double Hmean, bool UseBG);
