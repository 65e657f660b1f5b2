#pragma once
// Board detection of the three manufacturers and the defaults derived from a board list: the
// channel list and the delayed-start configuration. Board settings live in the settings store
// under DataAcquisition/DemoBoards/<name>, DTBoards/<name> and NIBoards/<product>_<serial>;
// a board met for the first time gets its defaults written.
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/acquisition_records.h"
#include "acquisition/acquisition_setup.h"
#include "acquisition/boards/open_layers_backend.h"
#include "analysis/shared/gauge_board_service.h"
#include "types/user_prompt.h"

// The demo board: one record ("Marelog DEMO BOARD", 16 single-ended or 8 differential inputs).
void DetectDemoBoards(TBoardArray& Board, TAcquisitionSettingsStore& Settings);

// The Data Translation boards of the board library, at most 10 (more: an information box). A
// subsystem held by another program asks to retry (OK) or to leave that board out (Cancel).
// Every subsystem type is opened at element 0.
void DetectDTBoards(TBoardArray& Board, TAcquisitionSettingsStore& Settings, TUserPrompt& Prompt,
                    TOpenLayersBackend& Backend);

// The NI-DAQmx devices; empty when the library is not loaded.
void DetectNIBoards(TBoardArray& Board, TAcquisitionSettingsStore& Settings, TUserPrompt& Prompt);

// The settings key of an NI device: "<product>_<serial>" with the serial as a signed 32-bit
// decimal.
std::string NIBoardKey(const TBoardRecord& Board);

// The default connection type of a capability record: the first supported of 0, 1, 2, else 3.
std::int32_t DefaultConnectionType(const TAnalogInputCapabilitiesRecord& R);

// The channels of a board of the given input kind and connection type (all elements).
std::int32_t ChannelCountOfType(const TAnalogInputCapabilitiesRecord& R, std::int32_t Type);

// Rebuilds the channel list from the enabled boards: "Channel 01", "Channel 02", ... with
// calibration "1.0*X+0.0"; colours from SeriesColors (cycled). An empty board list empties the
// list; boards that are all disabled leave it unchanged.
void DefaultChannelsConfig(TChannelsArray& Channels, const TBoardArray& Board,
                           const std::vector<std::uint32_t>& SeriesColors);

void DefaultDelayedStartConfig(const TBoardArray& Boards, TDelayedStartConfig& Config);

// The program's default series colours (as the main window's defaults).
const std::vector<std::uint32_t>& AcquisitionDefaultSeriesColors();

// ---- the boards of the Wave Gauge Calibration window ----------------------------------------
// Names only, nothing written to the settings store. Data Translation: the boards of the board
// library (none when it fails). National Instruments: the devices with product type, serial
// number and the limits of their voltage ranges; DriverMissing when the library is not loaded.
TGaugeBoardList DetectGaugeBoards(std::int32_t Source, TOpenLayersBackend* Backend = nullptr);

// The analog inputs of one board. Data Translation: single-ended and differential as the
// subsystem supports them, with its channel counts. National Instruments: every input type for
// which a voltage channel of the physical channel can be made.
TGaugeBoardInputs GaugeBoardInputs(std::int32_t Source, const std::string& Board,
                                   TOpenLayersBackend* Backend = nullptr);
