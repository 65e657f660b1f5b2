/*
 * Makes the samplers that read one scan at a time from Data Translation boards, NI-DAQmx boards or
 * a random demo source. The samplers share one life cycle: construction only stores the settings,
 * Start checks the channels and opens the hardware, ReadScan fills one value per channel in list
 * order, and Release closes and returns an error text or an empty one. One pair of samplers serves
 * a single board with a plain channel list; the calibration samplers serve a set-up whose measured
 * channels may lie on several boards. AcquisitionGaugeBoardService bundles the factories and the
 * driver calls as callbacks.
 */
#include "acquisition/position_samplers.h"

#include <algorithm>
#include <random>

#include "acquisition/board_detection.h"
#include "acquisition/boards/dx_data_translation.h"
#include "acquisition/boards/nidaqmx_binding.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

// Reads a list of channels of one Data Translation board, one single-value conversion per channel.
// The backend is a borrowed pointer and has to be valid at least until Start has used it.
class TDTSampler : public TPositionSampler {
 public:
  TDTSampler(std::string board, bool differential, TDynamicVectorInteger channels,
             std::int32_t boardChannels, TOpenLayersBackend* backend)
      : board_(std::move(board)),
        differential_(differential),
        channels_(std::move(channels)),
        boardChannels_(boardChannels),
        backend_(backend) {}
  void Start() override {
    // The whole list is checked first, so a wrong channel number fails before the device is
    // opened.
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
  void ReadScan(double* Values) override {
    // The list counts channels from 1 and the board from 0, hence the - 1. Values needs room for
    // one entry per listed channel.
    for (std::size_t k = 0; k < channels_.size(); ++k)
      Values[k] = static_cast<double>(board_obj_->GetSingleValue(channels_[k] - 1, 1.0));
  }
  // There is no separate close call: destroying the board object ends its use, and a repeated call
  // finds an empty pointer.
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

// Uses the driver's own text if there is one, else the status number, so that a failure is not
// reported as an empty string.
std::string NIError(std::int32_t status) {
  std::string text;
  GetNIDAQmxErrorString(status, text);
  return text.empty() ? "NI-DAQmx error " + IntToStr(status) : text;
}

// Holds the listed channels of one NI-DAQmx board in a single task, so one read returns a value
// for each of them. Channel numbers count from 1 into the list of physical names.
class TNISampler : public TPositionSampler {
 public:
  TNISampler(TDynamicVectorString physical, std::int32_t config, double lower, double upper,
             TDynamicVectorInteger channels)
      : physical_(std::move(physical)),
        config_(config),
        lower_(lower),
        upper_(upper),
        channels_(std::move(channels)),
        buffer_(1000, 0.0) {}
  void Start() override {
    for (std::int32_t c : channels_)
      if (c < 1 || static_cast<std::size_t>(c) > physical_.size())
        throw EMarelogError("Channel " + IntToStr(c) +
                            " is not a channel of the selected input type on the board");
    // ReadScan passes the channel count as the size of buffer_, so more than 1000 channels would
    // let the driver write past its end.
    if (channels_.size() > buffer_.size()) throw EMarelogError("Too many channels for one scan");
    // From here on a failure leaves a task behind in task_; Release, called at the latest by the
    // destructor, clears it.
    Check(ni::CreateTask("", &task_));
    for (std::int32_t c : channels_)
      Check(ni::CreateAIVoltageChan(task_, physical_[static_cast<std::size_t>(c - 1)].c_str(), "",
                                    config_, lower_, upper_, nidaqmx::Val_Volts, nullptr));
    Check(ni::StartTask(task_));
  }
  void ReadScan(double* Values) override {
    std::int32_t read = 0;
    Check(ni::ReadAnalogF64(task_, nidaqmx::Val_ReadAllAvailable, 5.0,
                            nidaqmx::Val_GroupByScanNumber, buffer_.data(),
                            static_cast<std::uint32_t>(channels_.size()), &read, nullptr));
    // The count is in samples per channel, so 1 means one full scan. Below that buffer_ still
    // holds old values, which must not be passed on as new ones.
    if (read < 1) throw EMarelogError("No scan was read from the board");
    std::copy_n(buffer_.begin(), channels_.size(), Values);
  }
  std::string Release() override {
    if (!task_) return {};
    std::string text;
    if (const std::int32_t s = ni::StopTask(task_); s != 0) text = NIError(s);
    // The clear happens whatever StopTask returned; only its error text is dropped when there
    // already is one.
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

// Turns an index from 0 into the number shown to the user: index 0 gives "Channel 1". The index is
// widened first, so the + 1 cannot overflow.
std::string ChannelText(std::int32_t i) { return "Channel " + IntToStr(std::int64_t{i} + 1); }

// The set-up's boards; none when the set-up carries none.
const TBoardArray& BoardsOf(const TAcqCalibBoards& Set) {
  // A static empty list lets the function return a reference even when the set-up has no boards.
  static const TBoardArray none;
  return Set.Boards ? Set.Boards->Boards : none;
}

// The board of a measured channel, checked: it exists and is enabled.
std::size_t BoardOf(const TAcqCalibBoards& Set, std::int32_t i) {
  // The index is used unchecked here, so CheckMeasured has to run before this function.
  const TChannelsElement& c = Set.Channels[static_cast<std::size_t>(i)];
  if (c.BoardNo < 0 || static_cast<std::size_t>(c.BoardNo) >= BoardsOf(Set).size() ||
      !BoardsOf(Set)[static_cast<std::size_t>(c.BoardNo)].Enabled)
    throw EMarelogError(ChannelText(i) + " is not on an enabled board");
  return static_cast<std::size_t>(c.BoardNo);
}

void CheckMeasured(const TAcqCalibBoards& Set) {
  for (std::int32_t i : Set.Measured)
    if (i < 0 || static_cast<std::size_t>(i) >= Set.Channels.size())
      throw EMarelogError("A measured channel is not in the channel list");
}

// Stands in for a board: each value is the position plus noise from 0 up to 0.02, so position 3
// reads between 3.00 and 3.02. A seed other than 0 makes the sequence repeatable; 0 draws a random
// seed.
class TDemoCalibSampler : public TAcqCalibSampler {
 public:
  explicit TDemoCalibSampler(const TAcqCalibBoards& Set)
      : count_(Set.Measured.size()),
        pos_(Set.Pos),
        random_(Set.Seed != 0 ? Set.Seed : std::random_device{}()),
        uniform_(0.0, 0.02) {}
  void Start() override {}
  void ReadScan(double* Values) override {
    for (std::size_t k = 0; k < count_; ++k) Values[k] = pos_ + uniform_(random_);
  }
  std::string Release() override { return {}; }

 private:
  std::size_t count_;
  std::int32_t pos_;
  std::mt19937 random_;
  std::uniform_real_distribution<double> uniform_;
};

// Reads the measured channels of a set-up from one or more Data Translation boards. Start resolves
// each channel to a board index and a channel number, so ReadScan only walks that list. Call Start
// once per object, because it appends to the list.
class TDTCalibSampler : public TAcqCalibSampler {
 public:
  TDTCalibSampler(const TAcqCalibBoards& Set, TOpenLayersBackend* OpenLayers)
      : set_(Set), openLayers_(OpenLayers) {}
  void Start() override {
    CheckMeasured(set_);
    for (std::int32_t i : set_.Measured) {
      const std::size_t b = BoardOf(set_, i);
      const std::int32_t ch = set_.Channels[static_cast<std::size_t>(i)].InterfacePoint;
      // InterfacePoint already counts from 0 and goes to the board as it is, unlike the channel
      // lists of TDTSampler.
      if (ch < 0 || ch >= TDXDataTranslation::kChannels)
        throw EMarelogError(ChannelText(i) + " has no channel " + IntToStr(ch) + " on its board");
      reads_.push_back({b, ch});
    }
    try {
      boards_.resize(BoardsOf(set_).size());
      for (std::size_t b = 0; b < BoardsOf(set_).size(); ++b) {
        const TBoardRecord& r = BoardsOf(set_)[b];
        // A disabled board keeps an empty place, so the index in boards_ stays the board number.
        // BoardOf has refused channels on such boards, so ReadScan does not meet the empty
        // pointer.
        if (!r.Enabled) continue;
        auto d = openLayers_ ? std::make_unique<TDXDataTranslation>(*openLayers_)
                             : std::make_unique<TDXDataTranslation>();
        d->SetDevice(r.Name);
        d->SetSubSystem(TDXSubSystem::susAd);
        d->SetChannelRangeMax(10.0);
        d->SetChannelRangeMin(-10.0);
        d->SetDataFlow(TDXDataFlow::dafSingleValue);
        // Any type other than 0 is taken as differential; the setting applies to the whole board.
        d->SetChannelType(r.AnalogInputSettings.ChannelType[0] != 0
                              ? TDXChannelType::chtDifferential
                              : TDXChannelType::chtSingle);
        boards_[b] = std::move(d);
      }
    } catch (...) {
      // Boards opened before the failure are given up at once, then the original exception goes on
      // to the caller.
      Release();
      throw;
    }
  }
  void ReadScan(double* Values) override {
    for (std::size_t k = 0; k < reads_.size(); ++k)
      Values[k] =
          static_cast<double>(boards_[reads_[k].Board]->GetSingleValue(reads_[k].Channel, 1.0));
  }
  std::string Release() override {
    for (auto& d : boards_) {
      try {
        d.reset();
      } catch (const std::exception& e) {
        releaseErrors_.push_back(e.what());
      }
    }
    boards_.clear();
    return releaseErrors_.empty() ? std::string() : releaseErrors_.front();
  }

 private:
  struct TRead {
    std::size_t Board;
    std::int32_t Channel;
  };
  TAcqCalibBoards set_;
  TOpenLayersBackend* openLayers_;
  std::vector<TRead> reads_;
  std::vector<std::unique_ptr<TDXDataTranslation>> boards_;
};

constexpr std::int32_t kNIReadBuffer = 1000;

// Reads the measured channels of a set-up from one or more NI-DAQmx boards, with one task per
// enabled board. A task returns its values in the order its channels were added, so
// BoardChannelNumbers remembers where each one belongs in the caller's array. With measured
// channels on boards 0, 1, 0 it holds {0, 2} for board 0 and {1} for board 1.
class TNICalibSampler : public TAcqCalibSampler {
 public:
  explicit TNICalibSampler(const TAcqCalibBoards& Set)
      : set_(Set), buffer_(static_cast<std::size_t>(kNIReadBuffer), 0.0) {}
  ~TNICalibSampler() override { Release(); }
  void Start() override {
    CheckMeasured(set_);
    try {
      // All handles start as null, so Release after a partial set-up touches only the tasks that
      // were really created.
      tasks_.assign(BoardsOf(set_).size(), nullptr);
      BoardChannelNumbers.assign(BoardsOf(set_).size(), {});
      // A task is made for each enabled board, also one without measured channels; ReadScan passes
      // over those.
      for (std::size_t b = 0; b < BoardsOf(set_).size(); ++b)
        if (BoardsOf(set_)[b].Enabled) Check(ni::CreateTask("", &tasks_[b]));
      for (std::size_t k = 0; k < set_.Measured.size(); ++k) {
        const std::int32_t i = set_.Measured[k];
        const TChannelsElement& c = set_.Channels[static_cast<std::size_t>(i)];
        const std::size_t b = BoardOf(set_, i);
        if (c.MeasType < 0 || c.MeasType > 1)
          throw EMarelogError(ChannelText(i) + " has no measurement type");
        const TBoardRecord& r = BoardsOf(set_)[b];
        // MeasType 0 is voltage and 1 is current. It selects both the board's capabilities and its
        // input type, so it is checked before either is indexed.
        const TAnalogInputCapabilitiesRecord& cap =
            r.AnalogInputCapabilities[static_cast<std::size_t>(c.MeasType)];
        const std::int32_t type =
            r.AnalogInputSettings.ChannelType[static_cast<std::size_t>(c.MeasType)];
        static constexpr std::int32_t kConfigs[] = {nidaqmx::Val_RSE, nidaqmx::Val_NRSE,
                                                    nidaqmx::Val_Diff, nidaqmx::Val_PseudoDiff};
        // This table must stay in the same order as kConfigs, since type indexes both. Type 2, for
        // example, pairs Val_Diff with the differential channel names.
        const TDynamicVectorAnsiString* names[] = {
            &cap.ChannelsReferencedSingleEnded, &cap.ChannelsNonReferencedSingleEnded,
            &cap.ChannelsDifferential, &cap.ChannelsPseudodifferential};
        if (type < 0 || type > 3) throw EMarelogError(ChannelText(i) + " has no input type");
        // InterfacePoint counts within the list of the chosen input type, so the same number can
        // name another physical channel when the type changes.
        const TDynamicVectorAnsiString& list = *names[type];
        if (c.InterfacePoint < 0 || static_cast<std::size_t>(c.InterfacePoint) >= list.size())
          throw EMarelogError(ChannelText(i) + " has no physical channel on its board");
        const std::string physical = list[static_cast<std::size_t>(c.InterfacePoint)];
        const std::string name = "AD" + IntToStr(i);
        if (c.MeasType == 0)
          Check(ni::CreateAIVoltageChan(tasks_[b], physical.c_str(), name.c_str(), kConfigs[type],
                                        cap.LowerRange, cap.UpperRange, nidaqmx::Val_Volts,
                                        nullptr));
        else
          Check(ni::CreateAICurrentChan(tasks_[b], physical.c_str(), name.c_str(), kConfigs[type],
                                        cap.LowerRange, cap.UpperRange, nidaqmx::Val_Amps,
                                        nidaqmx::Val_Internal, 0.0, nullptr));
        // Stores the place k in the measured list, not the channel index i, because ReadScan
        // writes to Values[k].
        BoardChannelNumbers[b].push_back(static_cast<std::int32_t>(k));
        // Checked per board, as each board's read fills buffer_ from the start. 1000 channels
        // still fit; the next one throws.
        if (BoardChannelNumbers[b].size() > buffer_.size())
          throw EMarelogError("Too many channels on one board for a scan");
      }
    } catch (...) {
      // The tasks already made are cleared: nothing stays open after a failed set-up.
      Release();
      // Errors from this clean-up are dropped, so a later Release does not report them in place of
      // the set-up error thrown here.
      releaseErrors_.clear();
      throw;
    }
  }
  void ReadScan(double* Values) override {
    for (std::size_t b = 0; b < tasks_.size(); ++b) {
      const TDynamicVectorInteger& places = BoardChannelNumbers[b];
      if (!tasks_[b] || places.empty()) continue;
      std::int32_t read = 0;
      // No StartTask was called, so NI-DAQmx starts the task by itself for the read. Boards are
      // read in turn, each with its own limit of 1 s.
      Check(ni::ReadAnalogF64(tasks_[b], nidaqmx::Val_ReadAllAvailable, 1.0,
                              nidaqmx::Val_GroupByScanNumber, buffer_.data(),
                              static_cast<std::uint32_t>(places.size()), &read, nullptr));
      if (read < 1) throw EMarelogError("No scan was read from the board");
      // Spreads the board's values over the caller's array. With places {0, 2}, buffer_[0] goes to
      // Values[0] and buffer_[1] to Values[2].
      for (std::size_t m = 0; m < places.size(); ++m)
        Values[static_cast<std::size_t>(places[m])] = buffer_[m];
    }
  }
  std::string Release() override {
    for (TNITaskHandle& t : tasks_) {
      if (!t) continue;
      // Only negative statuses count as errors here; warnings are ignored. All errors are
      // collected while the loop goes on, so one failing board does not keep the others open, and
      // the first text is returned.
      if (const std::int32_t s = ni::StopTask(t); s < 0) releaseErrors_.push_back(NIError(s));
      if (const std::int32_t s = ni::ClearTask(t); s < 0) releaseErrors_.push_back(NIError(s));
      t = nullptr;
    }
    tasks_.clear();
    return releaseErrors_.empty() ? std::string() : releaseErrors_.front();
  }

  TDynamicMatrixInteger BoardChannelNumbers;  // per board: the places k in task order

 private:
  static void Check(std::int32_t status) {
    if (status < 0) throw EMarelogError(NIError(status));
  }
  TAcqCalibBoards set_;
  std::vector<TNITaskHandle> tasks_;
  std::vector<double> buffer_;
};

}  // namespace

// Nothing is opened yet: wrong channels or a missing board show up only when Start is called.
std::unique_ptr<TPositionSampler> MakeDTPositionSampler(const std::string& Board, bool Differential,
                                                        const TDynamicVectorInteger& Channels,
                                                        std::int32_t BoardChannels,
                                                        TOpenLayersBackend* Backend) {
  return std::make_unique<TDTSampler>(Board, Differential, Channels, BoardChannels, Backend);
}

// TerminalConfig is the driver's own constant, not the index 0 to 3 that the board service takes.
std::unique_ptr<TPositionSampler> MakeNIPositionSampler(
    const TDynamicVectorString& PhysicalChannels, std::int32_t TerminalConfig, double Lower,
    double Upper, const TDynamicVectorInteger& Channels) {
  return std::make_unique<TNISampler>(PhysicalChannels, TerminalConfig, Lower, Upper, Channels);
}

std::unique_ptr<TAcqCalibSampler> MakeAcqCalibSampler(const TAcqCalibBoards& Set,
                                                      TOpenLayersBackend* OpenLayers) {
  switch (Set.Manufacturer) {
    case kManufacturerDT:
      return std::make_unique<TDTCalibSampler>(Set, OpenLayers);
    case kManufacturerNI:
      return std::make_unique<TNICalibSampler>(Set);
    // Any other manufacturer value gets the demo source, so an unknown one yields generated values
    // instead of an error.
    default:
      return std::make_unique<TDemoCalibSampler>(Set);
  }
}

std::shared_ptr<const TAcqCalibBoardSet> AcqCalibBoardSet(TBoardArray Boards) {
  // The boards are moved into one constant object, so holders of the pointer share it without
  // copying and cannot change it.
  return std::make_shared<const TAcqCalibBoardSet>(TAcqCalibBoardSet{std::move(Boards)});
}

// The callbacks capture the backend pointer, not the object, so the backend must outlive the
// service. A null pointer is passed on and makes the samplers use their default board object.
TGaugeBoardService AcquisitionGaugeBoardService(TOpenLayersBackend* Backend) {
  static constexpr std::int32_t kTerminalConfigs[] = {nidaqmx::Val_RSE, nidaqmx::Val_NRSE,
                                                      nidaqmx::Val_Diff, nidaqmx::Val_PseudoDiff};
  TGaugeBoardService s;
  s.LoadDrivers = [] { LoadNIDAQmx(); };
  s.UnloadDrivers = [] { UnloadNIDAQmx(); };
  s.DetectBoards = [Backend](std::int32_t Source) { return DetectGaugeBoards(Source, Backend); };
  s.BoardInputs = [Backend](std::int32_t Source, const std::string& Board) {
    return GaugeBoardInputs(Source, Board, Backend);
  };
  s.MakeDTSampler = [Backend](const std::string& Board, bool Differential,
                              const TDynamicVectorInteger& Channels, std::int32_t BoardChannels) {
    return MakeDTPositionSampler(Board, Differential, Channels, BoardChannels, Backend);
  };
  s.MakeNISampler = [](const TDynamicVectorString& PhysicalChannels, std::int32_t InputType,
                       double Lower, double Upper, const TDynamicVectorInteger& Channels) {
    // Checked before the index is used: 0 to 3 stand for referenced, non-referenced, differential
    // and pseudodifferential, in the order of kTerminalConfigs.
    if (InputType < 0 || InputType > 3) throw EMarelogError("Unknown analog input type");
    return MakeNIPositionSampler(PhysicalChannels,
                                 kTerminalConfigs[static_cast<std::size_t>(InputType)], Lower,
                                 Upper, Channels);
  };
  s.MakeSetupSampler = [Backend](const TAcqCalibBoards& Set) {
    return MakeAcqCalibSampler(Set, Backend);
  };
  return s;
}
