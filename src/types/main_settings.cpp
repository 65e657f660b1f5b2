/*
 * Keeps gravity positive and builds the shared settings on first call.
 */
#include "types/main_settings.h"

void SetGravityAcc(double value) { GravityAcc = value > 0.0 ? value : 9.816; }

TMainSettings& MainSettings() {
  static TMainSettings settings;
  return settings;
}
