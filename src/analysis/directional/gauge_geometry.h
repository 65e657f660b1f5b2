#pragma once
// Plane geometry of a wave gauge array: the reflection line, the side of a point and its mirror
// image, the incident and reflected direction ranges of the coordinate systems, and angle
// reduction. Directions are radians anticlockwise from the x axis; a line is (a, b, c) with
// a^2 + b^2 = 1, so a x + b y + c is the signed distance of (x, y) from it.
#include <cstdint>
#include <string>

#include "analysis/directional/wave_gauge_record.h"
#include "types/dynamic_arrays.h"

double CalcLineValue(double X, double Y, const TDynamicVector& Line);
// Strictly positive side; a point on the line is not on it.
bool IsOnPositiveSideOfLine(double X, double Y, const TDynamicVector& Line);
// The line through (X1, Y1) and (X2, Y2), signed so that (RefX, RefY) lies on the positive side
// (a reference point on the line negates the coefficients). Raises EMarelogError when the two
// points coincide or are not finite.
void CalcReflectionLineCoefficients(double X1, double Y1, double X2, double Y2, double RefX,
                                    double RefY, TDynamicVector& Line);
void MirrorPointInLine(double X, double Y, const TDynamicVector& Line, double& XMirror,
                       double& YMirror);
// Systems 1 to 4 are fixed half circles, 5 takes the custom bounds (degrees); any other value
// gives four zeros.
void GetDirectionRanges(std::int32_t System, double CustomIncLowerBound, double CustomIncUpperBound,
                        double CustomReflLowerBound, double CustomReflUpperBound,
                        double& IncLowerBound, double& IncUpperBound, double& ReflLowerBound,
                        double& ReflUpperBound);
// Theta within [LowerBound, UpperBound] read modulo 2 pi, both bounds inclusive.
bool IsDirectionInRange(double Theta, double LowerBound, double UpperBound);
// Theta reduced to [0, 2 pi] (2 pi itself stays). Raises EMarelogError for a value that is not
// finite.
double WrapAngleTo2Pi(double Theta);

// Whether the array can resolve wave directions at all; empty when it can, else the reason,
// naming the gauges (numbered from 1 in array order). Elevation-type gauges (eta, pd, w) at one
// point tell nothing of direction unless the array also holds both horizontal velocities (a
// PUV point); an array of elevation-type gauges only must not lie on one line, since it cannot
// tell a wave from its mirror image in that line. Coordinates must be finite.
std::string CheckGaugeArrayGeometry(const WaveGaugeRecordArray& Gauges);
