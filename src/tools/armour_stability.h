#pragma once
// Hydraulic stability of the armour layer on the front slope of a rubble-mound breakwater: the
// Hudson (1958), Van der Meer (1988) and Oxholt and Brenlund (2019) formulas, and the Armour
// Stability calculation that solves one of them for the stability number and damage, the
// nominal diameter or the wave height, with its chart over the wave height.
//
// SI units; CotAlpha is the front slope as cot(alpha); g is GravityAcc. The two-branch formulas
// choose plunging (xi <= XiTr) or surging waves by the surf similarity parameter
// xi = 1 / (CotAlpha sqrt(2 pi H / (g T^2))).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

double VanDerMeerTransitionXi(double CotAlpha, double P);
double OxholtBrenlundTransitionXi(double CotAlpha, double P);
void VanDerMeerDn50(double H, double T, double CotAlpha, double N, double S, double Delta, double P,
                    double& Dn50, double& XiTr);
void OxholtBrenlundDn50(double H, double T, double CotAlpha, double N, double S, double Delta,
                        double P, double& Dn50, double& XiTr);
void VanDerMeerWaveHeight(double T, double CotAlpha, double N, double S, double Delta, double P,
                          double Dn50, double& H, double& XiTr);
void OxholtBrenlundWaveHeight(double T, double CotAlpha, double N, double S, double Delta, double P,
                              double Dn50, double& H, double& XiTr);
void VanDerMeerDamage(double H, double T, double CotAlpha, double N, double Dn50, double Delta,
                      double P, double& S, double& XiTr);
void OxholtBrenlundDamage(double H, double T, double CotAlpha, double N, double Dn50, double Delta,
                          double P, double& S, double& XiTr);

// The formula F and the calculated quantity C of the window.
enum : std::int32_t { ArmourHudson = 0, ArmourVanDerMeer = 1, ArmourOxholtBrenlund = 2 };
enum : std::int32_t { ArmourCalcStability = 0, ArmourCalcDiameter = 1, ArmourCalcWaveHeight = 2 };

// Inputs of a calculation; a hidden input is 0.
struct TArmourInputs {
  std::int32_t F = ArmourOxholtBrenlund, C = ArmourCalcDiameter;
  double H = 0, T = 0, N = 0, CotAlpha = 0, RhoS = 0, RhoW = 0, Dn50 = 0, KD = 0, S = 0, P = 0;
};

struct TArmourResults {
  double Delta = 0, Ns = 0, W50 = 0, Dn50 = 0, H = 0, S = 0, KD = 0;
  bool HasTtr = false;  // F >= 1: the transition period is shown
  double Ttr = 0;
  // The chart: 101 points (none for Hudson with C = 0, where the chart keeps what it showed).
  bool HasChart = false;
  std::string BottomTitle, LeftTitle;
  std::vector<std::pair<double, double>> Chart;
  // Notes on inputs outside the range a formula was fitted for (the result is still shown).
  std::vector<std::string> Warnings;
};

// Raises EMarelogError with the message shown when an input is outside its range (armour no
// denser than water, a height, period, diameter, slope, N, P, Sd or KD outside the range named)
// or the formula cannot be evaluated (a permeability of 0, or 1.675 with Oxholt and Brenlund, no
// wave height below 1000 m, a result that is not finite).
TArmourResults CalcArmourStability(const TArmourInputs& In);
// The transition period text: the number with 3 digits, or "Always plunging for flat slopes".
std::string ArmourTransitionText(double Ttr);

// The items of the calculated-quantity list for formula F.
std::vector<std::string> ArmourCalculateItems(std::int32_t F);
