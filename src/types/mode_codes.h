#pragma once
// The mode codes that records and project files store as Int32, by name. Records keep their
// Int32 fields (the stored bytes are these values); code tests a mode through the enums.
#include <cstdint>

// The wave type of a reflection or time series analysis.
enum class TWaveType : std::int32_t { Irregular = 0, Regular = 1, Bichromatic = 2 };

// The data type of a time series analysis.
enum class TDataType : std::int32_t {
  Elevation = 0,
  ElevationFromPressure = 1,
  Forces = 2,
  ForcesAndMoments = 3,
  RunUpDown = 4,
};

// The weight of the 3D post-processing as the options and records store it.
enum class TPostProcessingWeight : std::int32_t { Sum = 1, Product = 2 };

// The coordinate system of a 3D analysis; Custom takes the window's own direction bounds.
enum class TCoordinateSystem : std::int32_t { Custom = 5 };

// The stored code of a mode.
template <typename E>
constexpr std::int32_t Code(E Mode) {
  return static_cast<std::int32_t>(Mode);
}
// The mode of a stored code.
constexpr TWaveType WaveTypeOf(std::int32_t Code) { return static_cast<TWaveType>(Code); }
constexpr TDataType DataTypeOf(std::int32_t Code) { return static_cast<TDataType>(Code); }
