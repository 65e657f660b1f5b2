#pragma once
// Reliability level (0 none, 1 warning, 2 critical) and warning sentences of a finished
// irregular-wave separation, judged from its energy sums. Only ratios of the sums are used, so
// block-averaged densities and whole-record energies give the same result.
#include <cstdint>
#include <string>

// A: analysed incident energy, U: unreliable, SI/SR: incident/reflected energy not split,
// EI: total incident, EC: cross mode, EH: incident plus reflected above 1.5 fp, EE: error,
// W: weighted gauge measure. Reliability and Comments are replaced. Raises EMarelogError when A
// or EI is not positive (nothing was separated, or no incident energy: the ratios are undefined)
// or a ratio is not finite.
void CheckIrregularSeparationReliability(bool NonLinearOptimized, std::int32_t N, double A,
                                         double U, double SI, double SR, double EI, double EC,
                                         double EH, double EE, double W, std::int32_t& Reliability,
                                         std::string& Comments);
