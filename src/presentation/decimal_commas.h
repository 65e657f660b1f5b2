#pragma once
// Decimal commas in calibration functions (the edits and the details cells, and the single
// calibration edit of CheckCalibrationEditText): a ',' with a digit right before and right after
// it becomes '.'; every other comma (an argument separator, "if(X>0, 2*X, 0)") stays. Run it on
// the text as typed, before blanks are removed.
#include <string>

std::string DecimalCommasToPoints(std::string text);
