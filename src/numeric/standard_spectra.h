#pragma once
// Standard (parametric) wave spectra, the user spectrum table and directional spreading
// functions. Densities take f in Hz and return the one-sided variance density in m^2/Hz;
// periods in s, heights in m, wind speed in m/s, fetch in km, depth in m, angles in radians.
// g is GravityAcc. The list index of a spectrum (0 .. 15) is its number in the choice lists:
//   0 PiersonMoskowitzSpectrumFromWind   6 BretschneiderSpectrum          12 TorsethaugenHaver
//   1 PiersonMoskowitzSpectrum           7 BretschneiderMitsuyasiSpectrum 13 OchiHubble1P
//   2 JonswapSpectrumFromWind            8 ModifiedBretschneiderMitsuyasi 14 OchiHubble2P
//   3 JonswapSpectrum                    9 GeneralizedGammaSpectrum       15 UserDefinedSpectrum
//   4 TMASpectrum (x normalisation)     10 GaussianSwellSpectrum
//   5 FRFSpectrum (x normalisation)     11 TopHatSpectrum
// Densities are 0 for f <= 0 except the Gaussian swell (defined there) and the top-hat. Where
// the parameters make a formula undefined (a period of 0, a depth of 0 ...) the routine raises
// EMarelogError instead of returning a NaN or an infinity.
#include <string>

#include "types/dynamic_arrays.h"

double PiersonMoskowitzSpectrumFromWind(double U, double f);
double PiersonMoskowitzSpectrum(double Hm0, double Tp, double f);
double JonswapSpectrumFromWind(double U, double Fetch, double Gamma, double f);
double JonswapSpectrum(double Hs, double Tp, double Gamma, double f);
// JONSWAP times the finite-depth factor; callers multiply by TMASpectrumNormalisation.
double TMASpectrum(double Hs, double Tp, double Gamma, double h, double f);
// 0.0625 over the rectangle-rule zeroth moment of TMASpectrum(1, ...) on 4096 steps to 10/Tp.
double TMASpectrumNormalisation(double Tp, double Gamma, double h);
// The e with e tanh(x e) = 1 (Newton's method from e = 1 to a relative change of 1e-4).
double TMADimensionlessWaveNumber(double x);
// Hm0 is not used by the density; callers multiply by FRFSpectrumNormalisation.
double FRFSpectrum(double Hm0, double Tp, double Gamma, double h, double f);
double FRFSpectrumNormalisation(double Hm0, double Tp, double Gamma, double h);
double BretschneiderSpectrum(double H, double T, double f);
double BretschneiderMitsuyasiSpectrum(double H, double T, double f);
double ModifiedBretschneiderMitsuyasiSpectrum(double H, double T, double f);
double GeneralizedGammaSpectrum(double Hm0, double Tp, double Gamma, double N, double M, double f);
double GaussianSwellSpectrum(double Hm0, double Tp, double Sigma, double f);
double TopHatSpectrum(double Hm0, double Fc, double Bandwidth, double f);
void TorsethaugenHaverParameters(double Hs, double Tp, double& H1, double& H2, double& Tp1,
                                 double& Tp2, double& Gamma1, double& Gamma2);
double TorsethaugenHaverSpectrum(double Hs, double Tp, double f);
double OchiHubble1PSpectrum(double Hs, double Fp, double Lambda, double f);
void OchiHubble2PParameters(double Hs, double& Hs1, double& Hs2, double& Fp1, double& Fp2,
                            double& Lambda1, double& Lambda2);
double OchiHubble2PSpectrum(double Hs, double f);
// Linear interpolation in a table of rows (frequency, density), times HeightScale^2; 0 for an
// empty table, at or below the first frequency and above the last.
double UserDefinedSpectrum(double f, double HeightScale, const TDynamicMatrix& Table);

// Reads a text table of frequency and density (the first two numbers of each line, blanks or
// tabs between, '.' decimals, no header lines). Never raises: failures leave Table empty and
// set ErrorMsg.
void LoadSpectrumFromFile(const std::string& FileName, TDynamicMatrix& Table,
                          std::string& ErrorMsg);

// Directional spreading densities (1/rad) of Theta about Theta0.
double GaussianSpreadingFunction(double Theta, double Theta0, double Sigma);
double LonguetHigginsSpreadingS(double Theta, double Theta0, double s);
// cos(d)^(2 s1) with the constant Gamma(s1+1) / (pi Gamma(s1+0.5)); meant for |d| <= pi/2.
double LonguetHigginsSpreadingS1(double Theta, double Theta0, double s1);
// exp(A cos(d)), not normalised.
double NormalCircularSpreading(double Theta, double Theta0, double A);
