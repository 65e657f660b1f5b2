/*
 * Keeps one shared, initially empty hook, created on first use.
 */
#include "acquisition/forms/gauge_calibration_hook.h"

TOpenGaugeCalibration& GaugeCalibrationHook() {
  static TOpenGaugeCalibration hook;
  return hook;
}
