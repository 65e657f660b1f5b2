#pragma once
// The catalogue of predefined curve-fitting models: 298 models of one independent variable, 242
// of two and three generated models for each number of independent variables from 3 to 50.
// The equation texts are the models' definitions: the regression engine fits the model a row
// states under its dimension and number.
#include <string>
#include <vector>

#include "tools/curve_fit_records.h"

inline constexpr int kPredefinedModelCount = 684;

// Sets Models to the 684 rows, every field written: the one-variable models (ModelDim 2, ModelID
// 1..298), the two-variable models (ModelDim 3, 1..242), then per ModelDim 4..51 the kinds 0, 1, 2
// (ModelID (ModelDim + 6) * 100 + kind).
void FillPredefinedModels(TDynamicVectorPredefinedModelRecord& Models);

// The rows of one dimension (number of independent variables + 1), in catalogue order.
TDynamicVectorPredefinedModelRecord PredefinedModelsOfDimension(int ModelDim);

// The distinct groups of the rows, in order of first appearance (compared exactly).
std::vector<std::string> PredefinedModelGroups(const TDynamicVectorPredefinedModelRecord& Rows);

// The catalogue equation of a model, or empty when the dimension has no such ModelID.
std::string PredefinedModelEquation(int ModelDim, int ModelID);
