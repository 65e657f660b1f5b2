/*
 * Collects a fixed number of scans from a Data Translation or NI-DAQmx board and reduces them to a
 * mean and a variance per channel. TPositionMeasurement owns a sampler and drives it: Start opens
 * the board, Tick reads one scan, Finish stops the timer and releases the board, and Results
 * evaluates a complete set. Ticks may run on a timer's thread, so the sample count and the failure
 * flag are atomics that publish the data written before them.
 */
#include "acquisition/position_measurement.h"

#include <algorithm>

#include "acquisition/boards/dx_data_translation.h"
#include "acquisition/boards/nidaqmx_binding.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

class TDTSampler : public TPositionSampler {
 public:
  TDTSampler(std::string board, bool differential, TDynamicVectorInteger channels,
             std::int32_t boardChannels, TOpenLayersBackend* backend)
      : board_(std::move(board)), differential_(differential), channels_(std::move(channels)),
        boardChannels_(boardChannels), backend_(backend) {}
  // The channels are checked before the board object is made, so a wrong list fails without
  // touching the device. Without a backend the board object is built with its default constructor.
  void Start() override {
    for (std::int32_t c : channels_)
      if (c < 1 || c > boardChannels_)
        throw EMarelogError("Channel " + IntToStr(c) + " is not a channel of the board (1 to " +
                            IntToStr(boardChannels_) + ")");
    board_obj_ = backend_ ? std::make_unique<TDXDataTranslation>(*backend_)
                          : std::make_unique<TDXDataTranslation>();
    board_obj_->SetDevice(board_);
    board_obj_->SetSubSystem(TDXSubSystem::susAd);
    board_obj_->SetChannelRangeMax(10.0);
    board_obj_->SetChannelRangeMin(-10.0);
    board_obj_->SetDataFlow(TDXDataFlow::dafSingleValue);
    board_obj_->SetChannelType(differential_ ? TDXChannelType::chtDifferential
                                             : TDXChannelType::chtSingle);
  }
  // Channels count from 1 in the list and from 0 on the board, so entry 1 reads channel 0. They
  // are read one after another, not at the same instant.
  void ReadScan(double* Values) override {
    for (std::size_t k = 0; k < channels_.size(); ++k)
      Values[k] = static_cast<double>(board_obj_->GetSingleValue(channels_[k] - 1, 1.0));
  }
  std::string Release() override {
    try {
      board_obj_.reset();
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

 private:
  std::string board_;
  bool differential_;
  TDynamicVectorInteger channels_;
  std::int32_t boardChannels_;
  TOpenLayersBackend* backend_;
  std::unique_ptr<TDXDataTranslation> board_obj_;
};

// Falls back to the bare status number when the driver gives no text, so an error message is not
// empty.
std::string NIError(std::int32_t status) {
  std::string text;
  GetNIDAQmxErrorString(status, text);
  return text.empty() ? "NI-DAQmx error " + IntToStr(status) : text;
}

// Reads all channels through one NI-DAQmx task. The task handle doubles as the open flag: null
// means there is nothing to release.
class TNISampler : public TPositionSampler {
 public:
  TNISampler(TDynamicVectorString physical, std::int32_t config, double lower, double upper,
             TDynamicVectorInteger channels)
      : physical_(std::move(physical)), config_(config), lower_(lower), upper_(upper),
        channels_(std::move(channels)), buffer_(1000, 0.0) {}
  void Start() override {
    for (std::int32_t c : channels_)
      if (c < 1 || static_cast<std::size_t>(c) > physical_.size())
        throw EMarelogError("Channel " + IntToStr(c) +
                            " is not a channel of the selected input type on the board");
    if (channels_.size() > buffer_.size()) throw EMarelogError("Too many channels for one scan");
    // If a later step throws, the task stays in task_ and the destructor clears it.
    Check(ni::CreateTask("", &task_));
    for (std::int32_t c : channels_)
      Check(ni::CreateAIVoltageChan(task_, physical_[static_cast<std::size_t>(c - 1)].c_str(), "",
                                    config_, lower_, upper_, nidaqmx::Val_Volts, nullptr));
    Check(ni::StartTask(task_));
  }
  void ReadScan(double* Values) override {
    std::int32_t read = 0;
    // The array size passed is the channel count, so one call delivers at most one scan: with 3
    // channels, buffer_[0] to buffer_[2] in the order the channels were added. It waits up to 5 s.
    Check(ni::ReadAnalogF64(task_, nidaqmx::Val_ReadAllAvailable, 5.0,
                            nidaqmx::Val_GroupByScanNumber, buffer_.data(),
                            static_cast<std::uint32_t>(channels_.size()), &read, nullptr));
    if (read < 1) throw EMarelogError("No scan was read from the board");
    std::copy_n(buffer_.begin(), channels_.size(), Values);
  }
  std::string Release() override {
    if (!task_) return {};
    std::string text;
    if (const std::int32_t s = ni::StopTask(task_); s != 0) text = NIError(s);
    // ClearTask runs even when StopTask failed, otherwise the task would stay open; the first text
    // is the one kept. Positive statuses, which are warnings, are reported here too, while Check
    // lets them pass.
    if (const std::int32_t s = ni::ClearTask(task_); s != 0 && text.empty()) text = NIError(s);
    task_ = nullptr;
    return text;
  }
  ~TNISampler() override { Release(); }

 private:
  static void Check(std::int32_t status) {
    if (status < 0) throw EMarelogError(NIError(status));
  }
  TDynamicVectorString physical_;
  std::int32_t config_;
  double lower_, upper_;
  TDynamicVectorInteger channels_;
  std::vector<double> buffer_;
  TNITaskHandle task_ = nullptr;
};

}  // namespace

std::unique_ptr<TPositionSampler> MakeDTPositionSampler(const std::string& Board, bool Differential,
                                                        const TDynamicVectorInteger& Channels,
                                                        std::int32_t BoardChannels,
                                                        TOpenLayersBackend* Backend) {
  return std::make_unique<TDTSampler>(Board, Differential, Channels, BoardChannels, Backend);
}

std::unique_ptr<TPositionSampler> MakeNIPositionSampler(const TDynamicVectorString& PhysicalChannels,
                                                        std::int32_t TerminalConfig, double Lower,
                                                        double Upper,
                                                        const TDynamicVectorInteger& Channels) {
  return std::make_unique<TNISampler>(PhysicalChannels, TerminalConfig, Lower, Upper, Channels);
}

// Channels must match the number of values the sampler writes per scan, because ReadScan gets a
// bare pointer into scan_. The sample rows are allocated in full here, so Tick only fills them in.
TPositionMeasurement::TPositionMeasurement(std::unique_ptr<TPositionSampler> Sampler,
                                           std::int32_t Channels)
    : sampler_(std::move(Sampler)),
      data_(static_cast<std::size_t>(std::max(Channels, 0)),
            TDynamicVector(static_cast<std::size_t>(kPositionSamples), 0.0)),
      scan_(static_cast<std::size_t>(std::max(Channels, 0)), 0.0) {}

TPositionMeasurement::~TPositionMeasurement() { Finish(); }

void TPositionMeasurement::Start(bool Timer, std::int32_t Interval) {
  // started_ is set only once the board is open. If this call throws, Finish skips Release and the
  // sampler's own destructor cleans up.
  sampler_->Start();
  started_ = true;
  // Without the timer the caller has to call Tick itself for each scan.
  if (!Timer) return;
  timer_ = std::make_unique<TMMTimer>();
  timer_->OnTimer = [this](TMMTimer*) { Tick(); };
  timer_->SetInterval(Interval);
  timer_->SetTimerMode(TTIMERMode::TIME_PERIODIC);
  timer_->SetEnabled(true);
}

void TPositionMeasurement::Tick() {
  if (!started_ || finished_ || Done()) return;
  const std::int32_t n = sampleNo_.load(std::memory_order_relaxed);
  try {
    // The scan goes into scan_ first, so a read that fails halfway leaves the stored samples and
    // their count as they were.
    sampler_->ReadScan(scan_.data());
  } catch (const std::exception& e) {
    error_ = e.what();
    // The text is written before the flag is released, so a thread that acquires the flag as set
    // can read the text.
    failed_.store(true, std::memory_order_release);
    return;
  } catch (...) {
    // Nothing may leave the timer's thread: an unknown exception is a failed read as well.
    error_ = "The board read failed";
    failed_.store(true, std::memory_order_release);
    return;
  }
  for (std::size_t k = 0; k < data_.size(); ++k) data_[k][static_cast<std::size_t>(n)] = scan_[k];
  // The count moves on only after the whole scan is stored; a reader that acquires n + 1 finds
  // samples 0 to n complete.
  sampleNo_.store(n + 1, std::memory_order_release);
}

std::string TPositionMeasurement::Finish() {
  if (finished_) return {};
  stop_.store(true, std::memory_order_release);
  if (timer_) timer_->SetEnabled(false);  // waits for a tick in progress
  timer_.reset();
  finished_ = true;
  // The timer is gone by now, so no tick can read from a sampler that is being released. A second
  // Finish returns an empty text, so the caller must keep the first one.
  return started_ ? sampler_->Release() : std::string();
}

bool TPositionMeasurement::Results(TDynamicVector& Mean, TDynamicVector& Variance) const {
  Mean.clear();
  Variance.clear();
  // An incomplete or failed measurement leaves both results empty; there are no partial means.
  if (Failed() || SampleNo() < kPositionSamples) return false;
  for (const TDynamicVector& row : data_) {
    double sum = 0.0;
    for (double v : row) sum += v;
    const double mean = sum / kPositionSamples;
    double ss = 0.0;
    for (double v : row) ss += (v - mean) * (v - mean);
    Mean.push_back(mean);
    // This is the sample variance with divisor n - 1. For three values 1, 2 and 3 the same formula
    // gives mean 2 and variance 2 / 2 = 1.
    Variance.push_back(ss / (kPositionSamples - 1));
  }
  return true;
}
