#pragma once
// The number forms of the post-analysis text tables.
#include <string>

// General 4: rounded to 4 significant digits, fixed notation while the decimal exponent of the
// rounded value lies in -4 .. 3 (1.235, 0.0001234, 1200), else mantissa, "E" and the exponent
// without leading zeros, signed only when negative (1.235E4, 1E-5). 0 is "0"; "INF", "-INF",
// "NAN".
std::string PostGeneral4(double value);
// General 3: as general 4 with 3 digits (fixed for exponents -4 .. 2) and an exponent of at
// least two digits (1.23E03).
std::string PostGeneral3(double value);
// Directions and spreadings: 3 significant digits and at most 2 decimals, written with exactly 2
// decimals (12.345 -> 12.30); more than 3 integer digits: general 3 (1234.5 -> 1.23E03).
std::string PostDirection(double value);
// The 23-character field of series values (" 1.50000000000000E+0000"); "Nan", "+Inf", "-Inf"
// right-aligned.
std::string PostScientific23(double value);
