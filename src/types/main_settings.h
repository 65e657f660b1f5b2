#pragma once
// What the core reads of the main window's settings. The main window fills one TMainSettings at
// start-up and when its options change; each worker gets its own copy.
#include <atomic>
#include <cstdint>
#include <string>

// Gravitational acceleration in m/s^2, read by every routine that needs g at each call. Written
// only by the main window (setting "Gravity"); a value of 0 or less is replaced by 9.816.
inline std::atomic<double> GravityAcc{9.816};
void SetGravityAcc(double value);

struct TMainSettings {
  // Calibration convention of KVX/DTX sets this program did not write: 0 volts, 1 counts,
  // 2 thousands of counts.
  std::int32_t KVXFormat = 0;
  bool ShowDTXKVXWarning = true;
  std::int32_t ASCIIMaxHeadLines = 1000;
  std::int32_t ASCIIMaxFooterSizeBytes = 1500;
  std::string UsedFileMask = "*.dat *.txt *.dtx *.kvx *.qzg *.qzd *.qzs *.zip";
  std::string AllFileMask = "*.dat *.txt *.dtx *.kvx *.qzg *.qzd *.qzs *.zip";
  std::string DefaultDataFilesDir;
  // The user's temporary folder, ending with a path separator; empty means the system's.
  std::string TempDir;
};

// The program-wide copy that the main window keeps current; workers copy it when they start.
TMainSettings& MainSettings();
