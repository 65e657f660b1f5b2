// The board component's stream reader over arbitrary bytes and over damaged copies of a
// well-formed stream: each either reads the component (and opens the simulated board it names)
// or raises its error; no out-of-range access, no unbounded allocation, no component left
// half-read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "acquisition/boards/dx_data_translation.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "damage_bytes.h"
#include "types/errors.h"

namespace {

constexpr const char* kBoard = R"(
board DTSIM DTSIM-sim
subsystem AD
cap 53 1
subsystem DOUT
)";

std::string WellFormed(TSimulatedOpenLayers& board, TManualDispatcher& dispatcher) {
  TDXDataTranslation dx(board, dispatcher);
  dx.SetDevice("DTSIM");
  dx.SetChannel(2);
  dx.SetChannelRangeMin(-2.5);
  dx.SetChannelRangeMax(2.5);
  dx.SetCGL({"2 1 false", "0 2 true"});
  dx.SetSubSystem(TDXSubSystem::susAd);
  return WriteDXComponentStream(dx);
}

void Read(TSimulatedOpenLayers& board, TManualDispatcher& dispatcher, const std::string& bytes) {
  TDXDataTranslation dx(board, dispatcher);
  try {
    ReadDXComponentStream(bytes, dx);
  } catch (const EMarelogError&) {
  }
  if (dx.Loading()) __builtin_trap();  // a failed read leaves no component half-read
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TSimulatedOpenLayers board{kBoard};
  static TManualDispatcher dispatcher;
  static const std::string wellFormed = WellFormed(board, dispatcher);
  Read(board, dispatcher, std::string(reinterpret_cast<const char*>(data), size));
  if (size >= 2) {
    std::string damaged = wellFormed;
    DamageBytes(damaged, data, size);
    Read(board, dispatcher, damaged);
  }
  dispatcher.RunPending();
  return 0;
}
