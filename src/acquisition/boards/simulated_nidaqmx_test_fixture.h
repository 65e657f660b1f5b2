#pragma once
// Tests on the simulated NI-DAQmx library (built for the tests, its file in
// MARELOG_SIMULATED_NIDAQMX): the fixture writes a device file into its own temporary folder,
// points the library at it and loads it; TearDown unloads it whatever the test left loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "acquisition/boards/nidaqmx_binding.h"
#include "testing/test_support.h"

#ifdef MARELOG_SIMULATED_NIDAQMX
class TSimulatedNIDAQmxTest : public ::testing::Test {
 public:
  // The devices, one "device", "ai", "signal" … line each, as the simulated library reads them.
  void LoadDevices(const std::string& Devices) {
    const std::filesystem::path file = dir_ / "devices.txt";
    std::ofstream(file) << Devices;
    ::setenv("MARELOG_SIMULATED_NIDAQMX_DEVICES", file.c_str(), 1);
    SetNIDAQmxLibraryFile(MARELOG_SIMULATED_NIDAQMX);
    LoadNIDAQmx();
  }
  void TearDown() override {
    while (NIDAQmxLoadCount > 0) UnloadNIDAQmx();
    SetNIDAQmxLibraryFile("");
  }
  // The simulated library's own control entry points.
  template <typename F>
  F Control(const char* Name) const {
    return reinterpret_cast<F>(dlsym(NIDAQmxLibHandle, Name));
  }
  std::int32_t Reload() const { return Control<std::int32_t (*)()>("SimDAQmxReload")(); }
  void Fail(const char* Function, std::int32_t Code, std::int32_t Times) const {
    Control<void (*)(const char*, std::int32_t, std::int32_t)>("SimDAQmxFail")(Function, Code,
                                                                               Times);
  }
  std::int32_t OpenTasks() const { return Control<std::int32_t (*)()>("SimDAQmxOpenTasks")(); }

  marelog::testing::TempDir dir_;
};
#endif
