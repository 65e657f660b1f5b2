#pragma once
// The position samplers of the boards: what the gauge calibration windows measure a calibration
// position with (through the board service the program installs).
#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/acquisition_records.h"
#include "analysis/shared/gauge_board_service.h"
#include "analysis/shared/position_measurement.h"
#include "types/dynamic_arrays.h"

class TOpenLayersBackend;

// The boards of an acquisition set-up, which the gauge calibration window carries unread from the
// set-up to its sampler.
struct TAcqCalibBoardSet {
  TBoardArray Boards;
};
std::shared_ptr<const TAcqCalibBoardSet> AcqCalibBoardSet(TBoardArray Boards);

// A Data Translation board: the analog input subsystem for single values, ±10 V, single-ended
// or differential; channel numbers count from 1 (the board's from 0).
std::unique_ptr<TPositionSampler> MakeDTPositionSampler(const std::string& Board, bool Differential,
                                                        const TDynamicVectorInteger& Channels,
                                                        std::int32_t BoardChannels,
                                                        TOpenLayersBackend* Backend = nullptr);

// An NI-DAQmx task of voltage channels: channel number n is element n (from 1) of the physical
// channels of the selected input type; ranges of the device; terminal configuration of the type.
std::unique_ptr<TPositionSampler> MakeNIPositionSampler(
    const TDynamicVectorString& PhysicalChannels, std::int32_t TerminalConfig, double Lower,
    double Upper, const TDynamicVectorInteger& Channels);

// The set-up's sampler. Demo board: Pos + a uniform number in [0, 0.02) per channel. Data
// Translation: one single-value subsystem (±10 V, differential when the board's voltage input
// type is not 0) per enabled board, read channel by channel at the channel's InterfacePoint.
// National Instruments: one task per enabled board with a voltage or current channel per
// measured channel (terminal configuration and physical channel of the board's input type for
// the channel's measurement type, limits of its capabilities), read once per board and scan. A
// failing set-up raises with the driver's text and leaves no subsystem or task open. A measured
// channel on a board that is missing or not enabled is refused at the start. OpenLayers: the
// Data Translation library (the program's when null).
std::unique_ptr<TAcqCalibSampler> MakeAcqCalibSampler(const TAcqCalibBoards& Set,
                                                      TOpenLayersBackend* OpenLayers = nullptr);

// The board service of the gauge calibration windows over these boards (Data Translation through
// Backend, the program's library when null).
TGaugeBoardService AcquisitionGaugeBoardService(TOpenLayersBackend* Backend = nullptr);
