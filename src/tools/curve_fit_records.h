#pragma once
// The model records of curve fitting: the predefined models and the user's own models with their
// fitting parameters.
#include <cstdint>
#include <string>
#include <vector>

struct PredefinedModelRecord {
  std::int32_t ModelDim = 0;
  std::int32_t ModelID = 0;
  std::string Description;  // e.g. "First Order Polynomial"
  std::string Equation;     // e.g. "Y = a*x+b"
  std::string Group;        // e.g. "Polynomial"
};

struct TFittingParameterRecord {
  std::string Name;
  double InitialEstimates = 0.0;
};

struct UserdefinedModelRecord {
  std::int32_t ModelDim = 0;
  std::string ModelName;
  std::int32_t ModelID = 0;
  std::string Description;
  std::string Equation;
  std::vector<TFittingParameterRecord> FittingParameters;
};

using TDynamicVectorPredefinedModelRecord = std::vector<PredefinedModelRecord>;
using TDynamicVectorUserdefinedModelRecord = std::vector<UserdefinedModelRecord>;
