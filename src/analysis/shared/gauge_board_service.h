#pragma once
// What the gauge calibration windows need of the acquisition boards: the boards of a source with
// their analog inputs, and the samplers that measure a calibration position on them. The
// acquisition core provides it; the program installs it at start, tests may install their own.
// A window whose service is empty finds no boards and measures nothing.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/shared/position_measurement.h"
#include "types/dynamic_arrays.h"
#include "types/sampled_channels.h"

// DAQManufacturer codes; also the board sources of the Wave Gauge Calibration window (1 and 2).
inline constexpr std::int32_t kManufacturerDemo = 0;
inline constexpr std::int32_t kManufacturerDT = 1;
inline constexpr std::int32_t kManufacturerNI = 2;

// The analog input types, in the order of their codes (0 to 3).
inline constexpr const char* kCalibrationInputTypes[] = {"Referenced Single-Ended",
                                                         "Non-Referenced Single-Ended",
                                                         "Differential", "Pseudo Differential"};

// Told when a window has no board service to measure with.
inline constexpr const char* kNoBoardAccess = "The boards cannot be reached in this program";

// The boards of the acquisition set-up (defined by acquisition): the calibration window hands them
// on to the set-up's sampler without reading them.
struct TAcqCalibBoardSet;

// What the set-up's sampler needs to know of the set-up.
struct TAcqCalibBoards {
  std::int32_t Manufacturer = kManufacturerDemo;
  std::shared_ptr<const TAcqCalibBoardSet> Boards;
  TChannelsArray Channels;
  TDynamicVectorInteger Measured;  // from MeasuredChannels
  std::int32_t Pos = 0;            // the demo board reads Pos + [0, 0.02) V
  std::uint32_t Seed = 0;          // the demo board's random numbers; 0 takes a random seed
};

// The boards of one source as detection found them.
struct TGaugeBoardList {
  bool DriverMissing = false;  // National Instruments: the driver library is not loaded
  TDynamicVectorString Names;
  // National Instruments, per board: product type, serial number and the lowest and highest
  // limit of its voltage ranges.
  TDynamicVectorAnsiString ProductType;
  TDynamicVectorInteger SerialNumber;
  TDynamicVector LowerRange, UpperRange;
};

// The analog inputs of one board.
struct TGaugeBoardInputs {
  std::vector<std::int32_t> InputTypes;            // the input types the board offers, in order
  std::array<std::int32_t, 4> NoInputChannels{};   // channels per input type
  std::array<TDynamicVectorString, 4> NIChannels;  // National Instruments: physical channels
};

struct TGaugeBoardService {
  // The driver libraries are held from Load to Unload (a window holds them while it is open).
  std::function<void()> LoadDrivers, UnloadDrivers;
  // The boards of a source (kManufacturerDT or kManufacturerNI); a failing detection finds none.
  std::function<TGaugeBoardList(std::int32_t Source)> DetectBoards;
  std::function<TGaugeBoardInputs(std::int32_t Source, const std::string& Board)> BoardInputs;
  // A Data Translation board: the analog input subsystem for single values, ±10 V, single-ended
  // or differential; channel numbers count from 1 (the board's from 0).
  std::function<std::unique_ptr<TPositionSampler>(const std::string& Board, bool Differential,
                                                  const TDynamicVectorInteger& Channels,
                                                  std::int32_t BoardChannels)>
      MakeDTSampler;
  // A National Instruments task of voltage channels: channel number n is element n (from 1) of
  // the physical channels of the input type; the limits of the device.
  std::function<std::unique_ptr<TPositionSampler>(
      const TDynamicVectorString& PhysicalChannels, std::int32_t InputType, double Lower,
      double Upper, const TDynamicVectorInteger& Channels)>
      MakeNISampler;
  // The sampler of the acquisition set-up's measured channels on its boards.
  std::function<std::unique_ptr<TAcqCalibSampler>(const TAcqCalibBoards& Set)> MakeSetupSampler;
};

// Installed by the program at start; empty until then.
TGaugeBoardService& GaugeBoardServiceHook();
