#pragma once
// Reliability level (0 none, 1 warning, 2 critical) and warning sentences of a finished
// irregular-wave separation, judged from its energy sums. Only ratios of the sums are used, so
// block-averaged densities and whole-record energies give the same result.
#include <cstdint>
#include <string>

// The energy sums of a separation, in the unit of its spectra (only their ratios count).
struct TSeparationEnergies {
  double A = 0.0;   // analysed incident energy
  double U = 0.0;   // incident energy of unreliable frequencies
  double SI = 0.0;  // incident energy not split into bound and free
  double SR = 0.0;  // reflected energy not split into bound and free
  double EI = 0.0;  // total incident energy
  double EC = 0.0;  // cross-mode energy
  double EH = 0.0;  // incident plus reflected energy above 1.5 fp
  double EE = 0.0;  // error energy
  double W = 0.0;   // weighted gauge measure
};

// N: number of gauges. Reliability and Comments are replaced. Raises EMarelogError when A or EI
// is not positive (nothing was separated, or no incident energy: the ratios are undefined) or a
// ratio is not finite.
void CheckIrregularSeparationReliability(bool NonLinearOptimized, std::int32_t N,
                                         const TSeparationEnergies& E, std::int32_t& Reliability,
                                         std::string& Comments);
