#pragma once
// The advanced options of the time series window in the program's settings: one group per family
// of data types (TimeSeries/Elevation, TimeSeries/Forces, TimeSeries/RunUpDown) with one value per
// option under its stored name. Reading takes every stored value of the right type, and writes the
// option's present value where a value is missing; a value of the wrong type keeps the default.
#include <QSettings>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/timeseries/timeseries_run_model.h"

enum class TOptionType { Bool, Int, Double };

struct TStoredOption {
  const char* Group;  // "TimeSeries/Elevation", "TimeSeries/Forces" or "TimeSeries/RunUpDown"
  const char* Name;   // the stored value name
  TOptionType Type;
  bool TTimeSeriesOptions::*BoolField = nullptr;
  std::int32_t TTimeSeriesOptions::*IntField = nullptr;
  double TTimeSeriesOptions::*DoubleField = nullptr;
};

// The 78 stored options in group order (35 elevation, 25 forces, 18 run-up).
const std::vector<TStoredOption>& StoredTimeSeriesOptions();

// ReadMoreOptionsFromRegistry.
void ReadTimeSeriesOptions(QSettings& Settings, TTimeSeriesOptions& Options);
// Writes every option (Save writes what the dialog leaves out of this itself).
void WriteTimeSeriesOption(QSettings& Settings, const TStoredOption& Option,
                           const TTimeSeriesOptions& Options);
