// The acquisition run's boards: National Instruments tasks (start, synchronised start, reads,
// outputs), Data Translation boards in hardware-clocked runs (buffers, simultaneous start, error
// events), the live read of an input after the end of a test, and the trigger of the delayed
// start on a Data Translation or National Instruments board.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "acquisition/acquisition_run.h"
#include "numeric/calibration_expression.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace ae = acquisition_error;

namespace {
// Shorthand for putting limits and ranges into the messages below.
std::string Num(double v) { return FloatToStrGeneral(v); }

// Turns a driver status into the driver's own wording. It is meant for non-zero codes: callers
// test the status first, some for negative values (errors) and some for any non-zero value, which
// takes in positive codes (warnings) too.
std::string NIText(std::int32_t Code) {
  std::string text;
  GetNIDAQmxErrorString(Code, text);
  return text;
}

// Texts of the Open Layers codes of the simultaneous start; empty for codes without one.
std::string SimultaneousStartText(TOLError Code, bool Start) {
  // An empty result tells StartDataTranslationHardware to show no message. The run is ended there
  // all the same, so a new code added here changes the text and not the flow.
  switch (Code) {
    case 22:
      return "The subsystem is already running (OLALREADYRUNNING)\r\rSend bugreport";
    case 26:
      return "The subsystem has not been configured (OLNOTCONFIGURED)\r\rSend bugreport";
    case 27:
      return "Single value operation was attempted while in continuous data flow mode (or vice "
             "versa) (OLDATAFLOWMISMATCH).\r\rSend bugreport";
    case 36:
      return "Request not supported by subsystem (OLNOTSUPPORTED).\r\rSend bugreport";
    case 40:
      return "Illegal subsystem handle specified (OLBADSSHANDLE)\r\rSend bugreport";
    case 64:
      return "There are not any buffers on the ready queue (OLNOREADYBUFFERS)\r\rSend bugreport";
    case 102:
      return "Illegal simultaneous start list handle specified (OLBADSSLISTHANDLE)\r\rSend "
             "bugreport";
    case 104:
      return "No subsystem handles on simultaneous start list (OLNOSSHANDLEONLIST)\r\rSend "
             "bugreport";
    case 107:
      // The same code has a text for the start step but not for the prestart step, so Start has to
      // match the call that returned the code.
      return Start ? "The subsystem has not been prestarted (OLNOTPRESTARTED)\r\rSend bugreport"
                   : "";
    default:
      return "";
  }
}

constexpr const char* kDelayedConfigText =
    "Error in delayed start configuration as initialization of National Instrument card failed";
}  // namespace

// ---------------------------------------------------------------- outputs of National Instruments

// Rule outputs on one task per analog output channel and one task per digital port.
class TAcquisitionRun::TNIOutputs : public TOutputWriter {
 public:
  // Holds the run by reference and looks the task up on every write. After
  // FreeNationalInstrumentsBoards has emptied the lists, a write therefore ends in "not available"
  // instead of reaching a cleared handle. The run must outlive this object.
  explicit TNIOutputs(TAcquisitionRun& Run) : run_(Run) {}
  bool WriteAnalog(std::int32_t b, std::int32_t, std::int32_t ch, double v,
                   std::string& err) override {
    TNITaskHandle task = Task(run_.niDA_, b, ch);
    if (task == nullptr) {
      err = "analog output " + std::to_string(ch) + " of board " + std::to_string(b) +
            " is not available";
      return false;
    }
    // The 1 is the auto-start flag: CreateNIOutputTasks creates the output tasks but does not
    // start them, so the write does it. The wait is limited to 0.5 s. Only negative codes are
    // failures here; a positive warning still counts as written.
    const std::int32_t st = ni::WriteAnalogScalarF64(task, 1, 0.5, v, nullptr);
    if (st < 0) {
      err = NIText(st);
      return false;
    }
    return true;
  }
  bool WriteDigitalPort(std::int32_t b, std::int32_t p, std::uint32_t,
                        const std::vector<std::int32_t>& Lines, std::string& err) override {
    TNITaskHandle task = Task(run_.niDO_, b, p);
    if (task == nullptr) {
      err = "digital port " + std::to_string(p) + " of board " + std::to_string(b) +
            " is not available";
      return false;
    }
    auto& bytes = run_.niLines_;
    // niLines_ gets its fixed size in CreateNIOutputTasks and is reused so that a write needs no
    // allocation. The smaller of the two sizes bounds the copy, and lines beyond it are dropped.
    const std::size_t n = std::min<std::size_t>(Lines.size(), bytes.size());
    // Any positive entry sets the line high and the rest set it low: 5, 0, -1 becomes 1, 0, 0.
    for (std::size_t k = 0; k < n; ++k) bytes[k] = Lines[k] > 0 ? 1 : 0;
    std::int32_t written = 0;
    // One sample per line, auto-started. Byte k belongs to the k-th channel of the task, which is
    // the order in which CreateNIOutputTasks added the lines of the port.
    const std::int32_t st =
        ni::WriteDigitalLines(task, 1, 1, 0.5, 1, bytes.data(), &written, nullptr);
    if (st < 0) {
      err = NIText(st);
      return false;
    }
    return true;
  }

 private:
  // Board and output numbers come from the output rules, so both are range-checked here. A board
  // without an enabled rule has an empty inner list and yields null like an unknown number; the
  // callers turn null into an error text.
  static TNITaskHandle Task(const std::vector<std::vector<TNITaskHandle>>& tasks, std::int32_t b,
                            std::int32_t k) {
    if (b < 0 || static_cast<std::size_t>(b) >= tasks.size()) return nullptr;
    if (k < 0 || static_cast<std::size_t>(k) >= tasks[b].size()) return nullptr;
    return tasks[b][k];
  }
  TAcquisitionRun& run_;
};

// ---------------------------------------------------------------- National Instruments start

bool TAcquisitionRun::NIPhysicalChannel(const TBoardRecord& Board, std::int32_t MeasType,
                                        std::int32_t InterfacePoint, std::string& Name,
                                        std::int32_t& Terminal) const {
  // MeasType indexes the capabilities: 0 is the voltage set and 1 the current set, as the callers'
  // choice of channel function shows.
  if (MeasType < 0 || MeasType > 1) return false;
  const auto& caps = Board.AnalogInputCapabilities[MeasType];
  const TDynamicVectorAnsiString* list = nullptr;
  // The channel type picks two things that must match, the list of physical names and the driver's
  // terminal configuration. InterfacePoint is a position in that list and not a hardware number,
  // so the same point can name another input once the type changes.
  switch (Board.AnalogInputSettings.ChannelType[MeasType]) {
    case 0:
      list = &caps.ChannelsReferencedSingleEnded;
      Terminal = nidaqmx::Val_RSE;
      break;
    case 1:
      list = &caps.ChannelsNonReferencedSingleEnded;
      Terminal = nidaqmx::Val_NRSE;
      break;
    case 2:
      list = &caps.ChannelsDifferential;
      Terminal = nidaqmx::Val_Diff;
      break;
    case 3:
      list = &caps.ChannelsPseudodifferential;
      Terminal = nidaqmx::Val_PseudoDiff;
      break;
    default:
      return false;
  }
  // Terminal has already been set when this check fails, while Name is unchanged. Callers must use
  // neither after a false result.
  if (InterfacePoint < 0 || static_cast<std::size_t>(InterfacePoint) >= list->size()) return false;
  Name = (*list)[InterfacePoint];
  return true;
}

// Goes through the channels rather than the boards, so a board without channels in this test
// cannot refuse the frequency. The first violation ends the check with the result of Refuse.
bool TAcquisitionRun::CheckNIFrequencyLimits() {
  const auto& boards = cfg_.NIBoards;
  for (std::int32_t c = 0; c < s_.NumberOfChannels; ++c) {
    const std::int32_t b = cfg_.Channels[c].BoardNo;
    const auto& g = boards[b].GeneralAnalogInputCapabilities;
    if (g.MinSampleFreq > s_.SampleFreq) {
      return Refuse("Sample frequency too low. Minimum for Board " + std::to_string(b) + " is " +
                        Num(g.MinSampleFreq) + " Hz",
                    TPromptKind::Information);
    }
    // A maximum of 0 or less counts as "no limit known" and skips the comparison. With a maximum
    // of 1000, a frequency of 1000 passes and 1001 is refused.
    if (g.MaxThrougput > 0 && s_.SampleFreq > g.MaxThrougput) {
      return Refuse("Sample frequency too high. Maximum single channel throughput for Board " +
                        std::to_string(b) + " is " + Num(g.MaxThrougput) + " Hz",
                    TPromptKind::Information);
    }
  }
  return true;
}

// Builds the input tasks in one of two layouts. With SyncStart a single task in slot 0 takes the
// channels of all boards; otherwise each board flagged in boardAD_ has a task in its own slot.
// Earlier handles are overwritten without being cleared, so a caller that rebuilds the tasks has
// to clear them first, as SynchroniseNationalInstruments does.
bool TAcquisitionRun::InitNationalInstrumentsBoards(bool SyncStart) {
  const auto& boards = cfg_.NIBoards;
  niAD_.assign(boards.size(), nullptr);
  // channelNo_[t] lists the channels of task t in the order they were added. GetNI_DataFromBuffer
  // relies on that order to assign the interleaved values. At least one row exists even without
  // boards.
  channelNo_.assign(std::max<std::size_t>(boards.size(), 1), {});
  const bool interactive = SetUpInteractive();
  for (std::size_t i = 0; i < boards.size(); ++i) {
    if (SyncStart ? i != 0 : !boardAD_[i]) continue;
    if (ni::CreateTask("", &niAD_[i]) != 0) {
      // The slot is emptied before the clean-up so that the clean-up does not clear a handle that
      // was not created.
      niAD_[i] = nullptr;
      FreeNationalInstrumentsBoards();
      ShowOrLogMessage(interactive, "Error initializing Board: " + boards[i].Name,
                       TPromptKind::Error, TPromptButtons::OK);
      return false;
    }
  }
  for (std::int32_t c = 0; c < s_.NumberOfChannels; ++c) {
    const auto& ch = cfg_.Channels[c];
    const std::size_t t = SyncStart ? 0 : static_cast<std::size_t>(ch.BoardNo);
    // Slots without a task are passed over, so a channel whose board is not flagged in boardAD_
    // stays out of the read.
    if (t >= niAD_.size() || niAD_[t] == nullptr) continue;
    // Recorded in step with the channel creation below: position k in this row must be the k-th
    // channel of the task.
    channelNo_[t].push_back(c);
    const TBoardRecord& board = boards[ch.BoardNo];
    std::string name;
    std::int32_t terminal = 0;
    if (!NIPhysicalChannel(board, ch.MeasType, ch.InterfacePoint, name, terminal)) {
      ShowOrLogMessage(interactive,
                       "Channel " + std::to_string(c + 1) + ": input " +
                           std::to_string(ch.InterfacePoint) + " does not exist on board " +
                           board.Name,
                       TPromptKind::Error, TPromptButtons::OK);
      return false;
    }
    const auto& caps = board.AnalogInputCapabilities[ch.MeasType];
    // The gain narrows the range requested from the driver. A board range of -10 to 10 V with gain
    // 4 asks for -2.5 to 2.5 V. A gain of 0 or less counts as 1, which also rules out a division
    // by zero.
    const double gain = ch.Gain > 0 ? ch.Gain : 1.0;
    const std::int32_t st =
        ch.MeasType == 0
            ? ni::CreateAIVoltageChan(niAD_[t], name.c_str(), "", terminal, caps.LowerRange / gain,
                                      caps.UpperRange / gain, nidaqmx::Val_Volts, nullptr)
            : ni::CreateAICurrentChan(niAD_[t], name.c_str(), "", terminal, caps.LowerRange / gain,
                                      caps.UpperRange / gain, nidaqmx::Val_Amps,
                                      nidaqmx::Val_Internal, 0.0, nullptr);
    // Stricter than the output side: a positive warning ends the set-up as well. The tasks made so
    // far stay in niAD_, and both callers that get false go on to EndWith.
    if (st != 0) {
      ShowOrLogMessage(interactive,
                       st == nidaqmx::ErrorDeviceGone
                           ? "Board " + board.Name +
                                 " no longer available. Replug the card and verify card name in "
                                 "MAX."
                           : NIText(st),
                       TPromptKind::Error, TPromptButtons::OK);
      return false;
    }
  }
  return true;
}

// Ends the inputs but leaves the output tasks alone, so outputs can still be written afterwards.
// niAD_ keeps its size with null slots, which the read loop skips, and a second call finds nothing
// to do.
void TAcquisitionRun::StopNationalInstrumentsInputs() {
  for (auto& task : niAD_) {
    if (task == nullptr) continue;
    ni::StopTask(task);
    ni::ClearTask(task);
    task = nullptr;
  }
}

void TAcquisitionRun::FreeNationalInstrumentsBoards() {
  // Without the driver its functions cannot be called, so the lists are just dropped.
  if (!NIDAQmxLoaded) {
    niAD_.clear();
    niDA_.clear();
    niDO_.clear();
    return;
  }
  // No stop is needed first, as clearing a DAQmx task also aborts it if it is running. Handles are
  // nulled because a cleared one must not be used again.
  for (auto& task : niAD_) {
    if (task != nullptr) ni::ClearTask(task);
    task = nullptr;
  }
  for (auto* list : {&niDA_, &niDO_}) {
    for (auto& board : *list) {
      for (auto& task : board) {
        if (task != nullptr) ni::ClearTask(task);
      }
    }
    list->clear();
  }
  niAD_.clear();
}

// The synchronisation check of several devices in one task, and the fall-backs when they cannot
// share it. False when the test ended.
bool TAcquisitionRun::SynchroniseNationalInstruments() {
  // On entry slot 0 holds the shared task with the channels of all boards. On a true result either
  // that task is kept, or useSyncStart_ is false and there is one task per board. The starts in
  // here are trials: the tasks are stopped again, and the run itself begins in
  // StartNationalInstrumentsHardware.
  const auto& boards = cfg_.NIBoards;
  const double fs = s_.SampleFreq;
  std::int32_t S =
      ni::CfgSampClkTiming(niAD_[0], nullptr, fs, nidaqmx::Val_Rising, nidaqmx::Val_ContSamps, 0);
  // The trial start makes the driver check whether the devices can share a clock and trigger; the
  // configuration call alone may not reveal it.
  if (S == 0) S = ni::StartTask(niAD_[0]);
  std::string text = S != 0 ? NIText(S) : "";
  // Only the three synchronisation codes lead to the fall-backs. With success or another code the
  // shared task is kept and merely stopped, ready for its real start.
  if (S != nidaqmx::ErrorNoSyncStart1 && S != nidaqmx::ErrorNoSyncStart2 &&
      S != nidaqmx::ErrorNoSyncStart3) {
    ni::StopTask(niAD_[0]);
    return true;
  }
  // Lowered before the rebuild, since StartNationalInstruments and the read loop use this flag to
  // tell one shared task from one task per board.
  useSyncStart_ = false;
  ni::StopTask(niAD_[0]);
  // The rebuild below reassigns niAD_ and would lose this handle, which would leave the devices
  // reserved by a task nobody can clear.
  ni::ClearTask(niAD_[0]);
  niAD_[0] = nullptr;
  if (!InitNationalInstrumentsBoards(false)) {
    EndWith(ae::HardwareError);
    return false;
  }
  // Collected in ascending board order, so the first entry is the lowest board in use. It acts as
  // master in both fall-backs, and the reverse loops below depend on it being in front.
  std::vector<std::size_t> used;
  for (std::size_t d = 0; d < boards.size(); ++d) {
    if (boardAD_[d] && niAD_[d] != nullptr) used.push_back(d);
  }
  // Without registered trigger lines the clock cannot be routed between the devices, so the first
  // fall-back is not tried. A Yes goes on with separate tasks, and each device later gets its own
  // clock.
  if (S == nidaqmx::ErrorNoSyncStart3) {
    const auto a = sv_.Prompt->Ask(
        "No registered trigger lines could be found between devices.\rIf you have a PXI chassis, "
        "identify the chassis correctly in MAX, and make sure it has been configured properly.\r"
        "If you are using PCI devices, make sure they are connected with a RTSI cable and that the "
        "cable is registered in MAX.\r\rContinue anyway without synchronization between boards?",
        TPromptKind::Information, TPromptButtons::YesNo);
    if (a != TPromptAnswer::Yes) {
      EndWith(ae::HardwareError);
      return false;
    }
    return true;
  }
  if (used.empty()) return true;
  // The other devices take the master's sample clock.
  const std::size_t master = used.front();
  // For a board named Dev1 this gives "/Dev1/ai/SampleClock", the terminal name under which DAQmx
  // offers a device's analog input clock to others.
  const std::string clock = "/" + boards[master].Name + "/ai/SampleClock";
  S = 0;
  for (std::size_t d : used) {
    if (d != master && S == 0) {
      S = ni::CfgSampClkTiming(niAD_[d], clock.c_str(), fs, nidaqmx::Val_Rising,
                               nidaqmx::Val_ContSamps, 0);
    }
  }
  // Walks backwards so that the master starts last. The others are then already waiting when its
  // clock begins; started after it, they would miss the first scans. The loop stops at the first
  // failure and keeps its code in S.
  for (auto it = used.rbegin(); it != used.rend() && S == 0; ++it) S = ni::StartTask(niAD_[*it]);
  for (std::size_t d : used) ni::StopTask(niAD_[d]);
  if (S == 0) return true;
  text = NIText(S);
  // The tasks still carry the rejected clock source. They are thrown away and rebuilt so that the
  // next method starts from tasks without any timing.
  for (std::size_t d : used) {
    ni::StopTask(niAD_[d]);
    ni::ClearTask(niAD_[d]);
    niAD_[d] = nullptr;
  }
  if (!InitNationalInstrumentsBoards(false)) {
    EndWith(ae::HardwareError);
    return false;
  }
  const auto a = sv_.Prompt->Ask(
      "Standard method for simultaneous start not possible.\rOptions: \r- Yes: Alternative "
      "synchronization method (connect PFI0 and PFI1 physically between all devices)\r- NO: "
      "Continue anyway but synchronization between cards can be lost.\r- CANCEL: Abort "
      "acquisition",
      TPromptKind::Information, TPromptButtons::YesNoCancel);
  if (a == TPromptAnswer::Cancel) {
    EndWith(ae::UserStop);
    return false;
  }
  // No keeps the freshly built tasks without a link between them. niAlternative_ is still false,
  // so StartNationalInstruments gives each device its own clock.
  if (a != TPromptAnswer::Yes) return true;
  // Alternative: start trigger on PFI0 and sample clock on PFI1 from the master.
  niAlternative_ = true;
  // From here each step runs only while S is 0. The first failure skips the rest and its code
  // reaches the message at the end. The devices must be wired PFI0 to PFI0 and PFI1 to PFI1, as
  // the master drives both lines.
  S = ni::ExportSignal(niAD_[master], nidaqmx::Val_StartTrigger, "PFI0");
  for (std::size_t d : used) {
    if (d != master && S == 0) S = ni::CfgDigEdgeStartTrig(niAD_[d], "PFI0", nidaqmx::Val_Rising);
  }
  if (S == 0) S = ni::ExportSignal(niAD_[master], nidaqmx::Val_SampleClock, "PFI1");
  if (S == 0) {
    S = ni::CfgSampClkTiming(niAD_[master], nullptr, fs, nidaqmx::Val_Rising,
                             nidaqmx::Val_ContSamps, 0);
  }
  for (std::size_t d : used) {
    if (d != master && S == 0) {
      S = ni::CfgSampClkTiming(niAD_[d], "PFI1", fs, nidaqmx::Val_Rising, nidaqmx::Val_ContSamps,
                               0);
    }
  }
  // The master again starts last, because its start trigger is what the armed devices wait for.
  for (auto it = used.rbegin(); it != used.rend() && S == 0; ++it) S = ni::StartTask(niAD_[*it]);
  for (std::size_t d : used) ni::StopTask(niAD_[d]);
  if (S != 0) {
    // The question is asked once. After a Yes the flag is set, and a later failure carries on
    // without asking; any other answer ends the test as a user stop.
    if (!useSyncStartErrorAlreadyShown_ &&
        sv_.Prompt->Ask("Alternative simultaneous start not possible (" + NIText(S) +
                            ")\r\rYou can continue anyway but synchronization between cards can "
                            "be lost if you use hardware timer. Continue anyway?",
                        TPromptKind::Information,
                        TPromptButtons::YesNoCancel) != TPromptAnswer::Yes) {
      EndWith(ae::UserStop);
      return false;
    }
    useSyncStartErrorAlreadyShown_ = true;
    // Taken back so that StartNationalInstruments configures separate clocks in place of the one
    // on PFI1.
    niAlternative_ = false;
  }
  return true;
}

// Creates output tasks only for boards named by an enabled rule, analog and digital judged
// separately, so that outputs no rule needs are not reserved. A failed task creation ends the
// test, while a channel that cannot be added is reported and the start continues.
bool TAcquisitionRun::CreateNIOutputTasks() {
  const auto& boards = cfg_.NIBoards;
  niDA_.assign(boards.size(), {});
  niDO_.assign(boards.size(), {});
  // Room for the line states of one port write. WriteDigitalPort takes its upper bound from this
  // size.
  niLines_.assign(1000, 0);
  std::vector<bool> da(boards.size(), false), dout(boards.size(), false);
  for (const auto& r : cfg_.OutputRulesPumpControl) {
    if (!r.Enabled || r.BoardNo < 0 || static_cast<std::size_t>(r.BoardNo) >= boards.size()) {
      continue;
    }
    (r.OutputCtrlMethod == 0 ? da : dout)[r.BoardNo] = true;
  }
  const bool interactive = SetUpInteractive();
  for (std::size_t b = 0; b < boards.size(); ++b) {
    const auto& ao = boards[b].AnalogOutputCapabilities;
    const std::string failed = "Error initializing DA system on Board: " + boards[b].Name;
    if (da[b]) {
      // The stated number of outputs takes precedence over the length of the name list, and a
      // negative number counts as 0. If the number is larger than the list, the surplus tasks get
      // an empty channel name, and a driver error for it is shown.
      const std::size_t n =
          !ao.NoChannelsDifferential.empty()
              ? static_cast<std::size_t>(std::max(ao.NoChannelsDifferential[0], 0))
              : ao.ChannelsDifferential.size();
      // Filled with null before the first creation, so that a clean-up after a failure half-way
      // skips the slots not reached.
      niDA_[b].assign(n, nullptr);
      for (std::size_t k = 0; k < n; ++k) {
        if (ni::CreateTask("", &niDA_[b][k]) != 0) {
          niDA_[b][k] = nullptr;
          ShowOrLogMessage(interactive, failed, TPromptKind::Error, TPromptButtons::OK);
          EndWith(ae::UserStop);
          return false;
        }
        const std::string name =
            k < ao.ChannelsDifferential.size() ? ao.ChannelsDifferential[k] : "";
        const std::int32_t st =
            ni::CreateAOVoltageChan(niDA_[b][k], name.c_str(), "", ao.LowerRange, ao.UpperRange,
                                    nidaqmx::Val_Volts, nullptr);
        if (st != 0) {
          ShowOrLogMessage(interactive, NIText(st), TPromptKind::Error, TPromptButtons::OK);
        }
      }
    }
    if (dout[b]) {
      const auto& dcaps = boards[b].DigitalOutputCapabilities;
      const std::size_t ports = static_cast<std::size_t>(std::max(dcaps.NumberOfSubSystems, 0));
      niDO_[b].assign(ports, nullptr);
      for (std::size_t p = 0; p < ports; ++p) {
        if (ni::CreateTask("", &niDO_[b][p]) != 0) {
          niDO_[b][p] = nullptr;
          ShowOrLogMessage(interactive, failed, TPromptKind::Error, TPromptButtons::OK);
          EndWith(ae::UserStop);
          return false;
        }
        // A port's line count is its Resolution entry; a port without one gets a task with no
        // lines. Each line is added as a channel of its own, which lets a write address the lines
        // byte by byte.
        const std::size_t lines = p < dcaps.Resolution.size() ? dcaps.Resolution[p] : 0;
        for (std::size_t l = 0; l < lines; ++l) {
          const std::string name =
              p < dcaps.Channels.size() && l < dcaps.Channels[p].size() ? dcaps.Channels[p][l] : "";
          const std::int32_t st = ni::CreateDOChan(niDO_[b][p], name.c_str(), "", 0);
          if (st != 0) {
            ShowOrLogMessage(interactive, NIText(st), TPromptKind::Error, TPromptButtons::OK);
          }
        }
      }
    }
  }
  boardOutputs_ = std::make_unique<TNIOutputs>(*this);
  return true;
}

// The board part of the start for National Instruments devices. False when the test ended.
bool TAcquisitionRun::StartNationalInstruments() {
  // The order matters below: tasks first, then synchronisation, which may replace them, then the
  // filters and clocks, which are set on whichever tasks survived. Doing filters earlier would
  // lose them in a rebuild.
  const bool hardware = cfg_.TriggerMode == "Hardware";
  niAlternative_ = false;
  if (!NIDAQmxLoaded) {
    ShowOrLogMessage(SetUpInteractive(),
                     "National Instruments driver no longer available or full version of Marelog "
                     "not properly installed. Verify driver installation and restart the data "
                     "acquisition component.",
                     TPromptKind::Error, TPromptButtons::OK);
    EndWith(ae::HardwareError);
    return false;
  }
  if (!InitNationalInstrumentsBoards(useSyncStart_)) {
    EndWith(ae::HardwareError);
    return false;
  }
  if (useSyncStart_ && !SynchroniseNationalInstruments()) return false;
  // Asked again because SynchroniseNationalInstruments may have lowered the flag just above.
  if (useSyncStart_) {
    // The shared task sits in slot 0, so only that slot may count as an input board. If others
    // stayed flagged, the smallest scan count in GetNI_DataFromBuffer would wait for boards that
    // are never read.
    std::fill(boardAD_.begin(), boardAD_.end(), false);
    boardAD_[0] = true;
    std::fill(useRulesOnBoard_.begin(), useRulesOnBoard_.end(), false);
    // Rules are applied when their board is read, and only slot 0 is read now. Slot 0 therefore
    // takes over the rules of all boards.
    useRulesOnBoard_[0] = s_.NumberOfOutputRulesToStore > 0;
  }
  // Low-pass filters.
  for (std::int32_t c = 0; c < s_.NumberOfChannels; ++c) {
    const auto& ch = cfg_.Channels[c];
    // Slot 0 stands for every channel in the shared layout. The filter is then addressed by the
    // physical channel name, which is why the name is worked out again here.
    TNITaskHandle task = niAD_[useSyncStart_ ? 0 : ch.BoardNo];
    std::string name;
    std::int32_t terminal = 0;
    if (task == nullptr || !NIPhysicalChannel(cfg_.NIBoards[ch.BoardNo], ch.MeasType,
                                              ch.InterfacePoint, name, terminal)) {
      continue;
    }
    if (ch.Filter > 0) {
      std::int32_t st = ni::SetAILowpassCutoffFreq(task, name.c_str(), ch.Filter);
      // The cut-off is set before the filter is switched on, and a failure there skips the
      // switching. Errors are shown but do not end the start.
      if (st >= 0) st = ni::SetAILowpassEnable(task, name.c_str(), 1);
      if (st < 0) sv_.Prompt->Ask(NIText(st), TPromptKind::Error, TPromptButtons::OK);
    } else {
      // Switches off a filter that may still be on. The result is ignored, so a device that
      // rejects the property does not hold up the start.
      ni::SetAILowpassEnable(task, name.c_str(), 0);
    }
  }
  // Each device its own clock.
  if (hardware && !useSyncStart_ && !niAlternative_) {
    // Left out for the shared task, which got its timing during the synchronisation, and for the
    // PFI method, where a new timing call would replace PFI1 as the clock source.
    for (std::size_t d = 0; d < niAD_.size(); ++d) {
      if (!boardAD_[d] || niAD_[d] == nullptr) continue;
      const std::int32_t st = ni::CfgSampClkTiming(
          niAD_[d], nullptr, s_.SampleFreq, nidaqmx::Val_Rising, nidaqmx::Val_ContSamps, 1000);
      if (st < 0) {
        sv_.Prompt->Ask("Error setting hardware trigger. " + NIText(st), TPromptKind::Error,
                        TPromptButtons::OK);
        EndWith(ae::HardwareError);
        return false;
      }
    }
  }
  // One read takes everything buffered (hardware) or one scan (software).
  niBuffer_.assign(hardware ? 2000000 : static_cast<std::size_t>(std::max(s_.NumberOfChannels, 1)),
                   0.0);
  return CreateNIOutputTasks();
}

bool TAcquisitionRun::StartNationalInstrumentsHardware() {
  // Z is the number of scans in one buffer portion, and the timer below reads once per portion.
  // With Z = 500 at 1000 Hz the interval is 500 ms, and with 4 portions the driver holds 2000
  // scans per channel, about 2 s of delay before data is overwritten.
  const std::int64_t Z =
      NIBufferScans(cfg_.HardwareTriggerBuffersSizeUnit, cfg_.HardwareTriggerBuffersSizePoints,
                    cfg_.HardwareTriggerBuffersSizeSeconds, s_.SampleFreq);
  for (std::size_t d = 0; d < niAD_.size(); ++d) {
    if (!boardAD_[d] || niAD_[d] == nullptr) continue;
    // Comes after the timing calls because those let the driver choose a buffer size, which this
    // one replaces. The size is at least 1 scan. A refusal is shown and the start goes on.
    const std::int32_t st =
        ni::CfgInputBuffer(niAD_[d], static_cast<std::uint32_t>(std::max<std::int64_t>(
                                         cfg_.HardwareTriggerNumberOfBuffers * Z, 1)));
    if (st < 0) sv_.Prompt->Ask(NIText(st), TPromptKind::Error, TPromptButtons::OK);
  }
  pacingInterval_ = ClampToInt32(std::max<std::int64_t>(
      1, RoundToInt64Saturated(static_cast<double>(Z) / s_.SampleFreq * 1000.0)));
  std::vector<std::string> warnings;
  // Counts down so that the lowest board, the master of the synchronisation methods, starts last.
  // The decrement inside the condition lets the unsigned index end at 0 without wrapping.
  for (std::size_t i = niAD_.size(); i-- > 0;) {
    if (!boardAD_[i] || niAD_[i] == nullptr) continue;
    const std::string what =
        useSyncStart_ ? "starting analog input task" : "starting board: " + cfg_.NIBoards[i].Name;
    const std::int32_t st = ni::StartTask(niAD_[i]);
    if (st < 0) {
      ShowOrLogMessage(
          SetUpInteractive(),
          "Error " + what + " (Error Code: " + std::to_string(st) + ")\r\r" + NIText(st),
          TPromptKind::Error, TPromptButtons::OK);
      EndWith(ae::HardwareError);
      return false;
    }
    // Warnings are collected instead of asked about here: a waiting prompt would separate the
    // starts of the boards and let the buffers of those already running fill up.
    if (st > 0) warnings.push_back("Warning when " + what + "\r\r" + NIText(st));
  }
  // With a manual software trigger no timer is created here, so this method sets up no periodic
  // reading.
  if (cfg_.SoftwareTrigger != "Manual") {
    timer_ = std::make_unique<TMMTimer>();
    timer_->OnTimer = [this](TMMTimer*) { TimerSampleTimer(); };
    timer_->SetInterval(pacingInterval_);
    try {
      timer_->SetEnabled(true);
    } catch (const std::exception& e) {
      ShowOrLogMessage(SetUpInteractive(), e.what(), TPromptKind::Error, TPromptButtons::OK);
      EndWith(ae::HardwareError);
      return false;
    }
  }
  // The questions come after the timer has been enabled, so the boards are already set up for
  // reading when a prompt appears. Anything but Yes ends the test.
  for (const auto& w : warnings) {
    if (ShowOrLogMessage(SetUpInteractive(), w + "\r\rContinue anyway?", TPromptKind::Warning,
                         TPromptButtons::YesNo) != TPromptAnswer::Yes) {
      EndWith(ae::HardwareError);
      return false;
    }
  }
  return true;
}

// Runs on each tick. Once an error is set it does nothing more, which keeps later ticks from
// reading boards that are about to be released.
void TAcquisitionRun::TimerSampleTimer() {
  if (s_.CurrentError() != 0) return;
  if (cfg_.TriggerMode == "Software") {
    Sample();
    return;
  }
  // No exception may leave the timer callback. It becomes an error state plus a queued text, and
  // the test is not ended from in here.
  try {
    GetNI_DataFromBuffer();
  } catch (const std::exception& e) {
    s_.RaiseError(ae::HardwareError);
    QueueReport(e.what());
  } catch (...) {
    s_.RaiseError(ae::HardwareError);
    QueueReport("Unknown error while reading the boards");
  }
}

// Reads each board, stores raw values, calibrates them, and then publishes the new scan number
// before the output rules run. That order ensures that a published scan is complete and that the
// rules see calibrated values.
void TAcquisitionRun::GetNI_DataFromBuffer() {
  const bool hardware = cfg_.TriggerMode != "Software";
  // At least 5 s, or four sample periods for slow rates: 8 s at 0.5 Hz, 5 s at 1000 Hz.
  const double timeout = std::max(5.0, 4.0 / s_.SampleFreq);
  for (std::size_t b = 0; b < niAD_.size(); ++b) {
    if (!boardAD_[b] || niAD_[b] == nullptr) continue;
    const auto& row = channelNo_[b];
    const std::size_t n = row.size();
    if (n == 0) continue;
    // Capacity of the read in values over all channels, not in scans. In software mode it is one
    // value per channel, so a single scan fits.
    const std::uint32_t A = static_cast<std::uint32_t>(hardware ? niBuffer_.size() : n);
    if (s_.CurrentError() != 0) break;
    std::int32_t R = 0;
    const std::int32_t st =
        ni::ReadAnalogF64(niAD_[b], nidaqmx::Val_ReadAllAvailable, timeout,
                          nidaqmx::Val_GroupByScanNumber, niBuffer_.data(), A, &R, nullptr);
    // Checked again after the read, since the read can take up to the timeout and the run may have
    // failed meanwhile. The values just read are then discarded.
    if (s_.CurrentError() != 0) break;
    if (st != 0) {
      s_.RaiseError(ae::HardwareError);
      QueueReport(st == nidaqmx::ErrorBufferOverwritten
                      ? "Data has been lost due to reusing buffers.\r\rIncreasing number of buffer "
                        "to prevent reusing buffers."
                      : NIText(st));
    }
    // Keeps the index below inside niBuffer_: 2000000 values with 8 channels allow at most 250000
    // scans. A negative count becomes 0. Scans delivered together with an error are still stored.
    R = std::clamp<std::int32_t>(R, 0, static_cast<std::int32_t>(A / n));
    std::int64_t& place = sampleBufferPlace_[b];
    // Steps of scans that fit the ring: raw values first, then each channel's calibrated at once.
    const std::int64_t step = std::max<std::int64_t>(
        1, std::min<std::int64_t>(TScanCalibration::kScansPerStep, s_.SoftwareBufferSize));
    for (std::int32_t first = 0; first < R;) {
      const std::int32_t count = static_cast<std::int32_t>(std::min<std::int64_t>(step, R - first));
      // Remembered because place moves on with each scan, while CalibrateScans needs the row where
      // the step began.
      const std::int64_t firstRow = place;
      for (std::int32_t scan = first; scan < first + count; ++scan) {
        // Values are grouped by scan: channel k of a scan is at scan * n + k. With 3 channels,
        // scan 2, k = 1 is element 7.
        const double* values = niBuffer_.data() + static_cast<std::size_t>(scan) * n;
        for (std::size_t k = 0; k < n; ++k) {
          s_.DataBuffer.Store(place, row[k], values[k]);
          MarkRange(row[k], values[k]);
        }
        // Counted before the calibration, but nothing is visible to readers until PublishSampleNo
        // further down.
        ++sampleNoBoards_[b];
        TAcquisitionRunState::BitCycle(place, s_.SoftwareBufferSize);
      }
      CalibrateScans(firstRow, count, row);
      first += count;
    }
    // One common task fills the rows of every device's channels.
    if (useSyncStart_) {
      for (auto& p : sampleBufferPlace_) p = place;
    }
    // A scan counts as done when the slowest board has delivered it. With 1200 scans from one
    // board and 1150 from another, 1150 is published. Boards without channels are left out, as
    // their count would stay behind.
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    for (std::size_t d = 0; d < niAD_.size(); ++d) {
      if (boardAD_[d] && !channelNo_[d].empty()) least = std::min(least, sampleNoBoards_[d]);
    }
    s_.PublishSampleNo(least);
    // Applied per board after publishing, and skipped once an error is set so that no outputs are
    // driven from a failed read.
    if (useRulesOnBoard_[b] && s_.CurrentError() == 0) {
      rules_.ApplyOutputRules();
      ReportWriteError();
    }
  }
}

// A failed output write is only queued as a report. It does not raise an error, so the acquisition
// continues.
void TAcquisitionRun::ReportWriteError() {
  const std::string werr = rules_.TakeWriteError();
  if (!werr.empty()) QueueReport("Error writing output: " + werr);
}

// ---------------------------------------------------------------- live read after the end

bool TAcquisitionRun::LiveValue(std::int32_t Channel, bool Calibrated, double& Value) {
  // Value is assigned at the very end, so a false result leaves the caller's variable as it was.
  // Failures are not reported, as the result alone tells the caller.
  if (Channel < 0 || Channel >= s_.NumberOfChannels) return false;
  const auto& ch = cfg_.Channels[Channel];
  double v = 0.0;
  if (cfg_.DAQManufacturer == 1) {
    if (ch.BoardNo < 0 || static_cast<std::size_t>(ch.BoardNo) >= dtAD_.size() ||
        !dtAD_[ch.BoardNo]) {
      return false;
    }
    try {
      TDXDataTranslation& dt = *dtAD_[ch.BoardNo];
      // Uses the board object of the test and switches it to single-value mode, so this must not
      // run while buffers are still being filled on it.
      dt.SetDataFlow(TDXDataFlow::dafSingleValue);
      dt.SetSubSystemElement(static_cast<std::uint32_t>(ch.SubSystemNo));
      v = dt.GetSingleValue(ch.InterfacePoint, ch.Gain > 0 ? ch.Gain : 1.0);
    } catch (const std::exception&) {
      return false;
    }
  } else if (cfg_.DAQManufacturer == 2) {
    if (!NIDAQmxLoaded || ch.BoardNo < 0 ||
        static_cast<std::size_t>(ch.BoardNo) >= cfg_.NIBoards.size()) {
      return false;
    }
    const TBoardRecord& board = cfg_.NIBoards[ch.BoardNo];
    std::string name;
    std::int32_t terminal = 0;
    if (!NIPhysicalChannel(board, ch.MeasType, ch.InterfacePoint, name, terminal)) return false;
    // A temporary task for one read, independent of niAD_, whose tasks may already be cleared. It
    // is cleared again in this call, which frees the input for the next one.
    TNITaskHandle task = nullptr;
    if (ni::CreateTask("", &task) != 0) return false;
    const auto& caps = board.AnalogInputCapabilities[ch.MeasType];
    const double gain = ch.Gain > 0 ? ch.Gain : 1.0;
    std::int32_t st =
        ch.MeasType == 0
            ? ni::CreateAIVoltageChan(task, name.c_str(), "", terminal, caps.LowerRange / gain,
                                      caps.UpperRange / gain, nidaqmx::Val_Volts, nullptr)
            : ni::CreateAICurrentChan(task, name.c_str(), "", terminal, caps.LowerRange / gain,
                                      caps.UpperRange / gain, nidaqmx::Val_Amps,
                                      nidaqmx::Val_Internal, 0.0, nullptr);
    // Each step needs the one before. The stop and clear below run whatever the result, so a
    // failed start or read does not leave the task behind.
    if (st == 0) st = ni::StartTask(task);
    if (st == 0) st = ni::ReadAnalogScalarF64(task, 5.0, &v, nullptr);
    ni::StopTask(task);
    ni::ClearTask(task);
    if (st != 0) return false;
  } else {
    return false;
  }
  // Asking for a calibrated value of a channel without calibration gives false rather than the raw
  // value.
  if (Calibrated) {
    if (static_cast<std::size_t>(Channel) >= calibration_.Count()) return false;
    if (!calibration_.LiveValue(Channel, v, v)) return false;
  }
  Value = v;
  return true;
}

// ---------------------------------------------------------------- Data Translation hardware

TOLHandle TAcquisitionRun::DTInputHandle(std::size_t Board) const {
  // 0 stands for "no handle" when the board number is too high or the board has no object.
  return Board < dtAD_.size() && dtAD_[Board] ? dtAD_[Board]->HandleDass() : 0;
}

TOpenLayersBackend& TAcquisitionRun::OpenLayers() {
  // A backend supplied with the services takes precedence over the default one.
  return sv_.OpenLayers ? *sv_.OpenLayers : DefaultOpenLayersBackend();
}

void TAcquisitionRun::DTErrorEvent(const std::string& Text) {
  // The end of the test runs from the next tick: the board object that raised the event is
  // released there, not under its own handler.
  if (s_.CurrentError() > 0) return;
  // The first error stands: the check above drops later events, so they neither replace the error
  // nor queue further texts.
  s_.RaiseError(ae::HardwareError);
  QueueReport(Text);
}

// Takes one filled buffer of board b. The data lies in one block per interface point, not by scan,
// so the method first works out each channel's place in its block and then rebuilds the scans row
// by row. It ignores buffers that arrive after an error or for a board without channels.
void TAcquisitionRun::BufferDone(TDXDescArraySingle& Data, std::int32_t b) {
  if (s_.CurrentError() != 0) return;
  if (b < 0 || static_cast<std::size_t>(b) >= channelNo_.size()) return;
  const auto& row = channelNo_[b];
  if (row.empty()) return;
  // Channels of one interface point share its block: each takes its place among them.
  const std::size_t n = row.size();
  // kept counts the channels per interface point, and rank is a channel's turn among them. Two
  // channels on one point get ranks 0 and 1 with kept = 2, so their values alternate in the block.
  std::array<std::int32_t, TDXDataTranslation::kChannels> kept{};
  // Grows when needed and is not shrunk, which avoids an allocation for each buffer.
  if (rankScratch_.size() < n) rankScratch_.resize(n);
  std::int32_t* rank = rankScratch_.data();
  for (std::size_t j = 0; j < n; ++j) {
    const std::int32_t ip = std::clamp(s_.Channels[row[j]].InterfacePoint, 0, 64);
    rank[j] = kept[ip]++;
  }
  const std::int32_t ip0 = std::clamp(s_.Channels[row[0]].InterfacePoint, 0, 64);
  // The scan count comes from the first channel's block: 1000 values shared by 2 channels give 500
  // scans. A remainder that does not fill a scan is dropped by the integer division.
  const std::int64_t S = kept[ip0] > 0 ? Data.Data[ip0].Count / kept[ip0] : 0;
  std::int64_t& place = sampleBufferPlace_[b];
  // Steps of scans that fit the ring: raw values first, then each channel's calibrated at once,
  // then the scans are counted (a row is complete before its scan is published).
  const std::int64_t step = std::max<std::int64_t>(
      1, std::min<std::int64_t>(TScanCalibration::kScansPerStep, s_.SoftwareBufferSize));
  for (std::int64_t first = 0; first < S;) {
    const std::int64_t count = std::min(step, S - first);
    // A second position for writing, so that place stays at the first row of the step until
    // CalibrateScans has used it. The counting loop then moves place forward by the same number of
    // rows.
    std::int64_t rowPlace = place;
    for (std::int64_t scan = first; scan < first + count; ++scan) {
      for (std::size_t j = 0; j < n; ++j) {
        const std::int32_t c = row[j];
        const std::int32_t ip = std::clamp(s_.Channels[c].InterfacePoint, 0, 64);
        const TDXChannelBlock& block = Data.Data[ip];
        // For scan 7 of the second of two channels on one point this is 7 * 2 + 1 = 15.
        const std::int64_t at = scan * kept[ip] + rank[j];
        // A missing or shorter block gives 0.0 for its channels instead of reading past its end,
        // and the scan still gets a full row.
        const double raw = block.Values != nullptr && at < block.Count
                               ? static_cast<double>(block.Values[at])
                               : 0.0;
        s_.DataBuffer.Store(rowPlace, c, raw);
        MarkRange(c, raw);
      }
      TAcquisitionRunState::BitCycle(rowPlace, s_.SoftwareBufferSize);
    }
    CalibrateScans(place, count, row);
    // Scans are published one at a time, so place and the scan number advance together. The
    // published number is again the smallest count over the boards with channels.
    for (std::int64_t scan = 0; scan < count; ++scan) {
      ++sampleNoBoards_[b];
      std::int64_t least = std::numeric_limits<std::int64_t>::max();
      for (std::size_t d = 0; d < channelNo_.size() && d < boardAD_.size(); ++d) {
        if (boardAD_[d] && !channelNo_[d].empty()) least = std::min(least, sampleNoBoards_[d]);
      }
      TAcquisitionRunState::BitCycle(place, s_.SoftwareBufferSize);
      s_.PublishSampleNo(least);
    }
    first += count;
  }
  // The rules run once per buffer, not per scan, so the buffer length sets how quickly outputs
  // react.
  if (useRulesOnBoard_[b]) {
    rules_.ApplyOutputRules();
    ReportWriteError();
  }
}

bool TAcquisitionRun::StartDataTranslationHardware() {
  const bool interactive = SetUpInteractive();
  // Declared outside the try block so that the message can name the board at which the start
  // failed.
  std::size_t b = 0;
  try {
    if (useSyncStart_) {
      for (b = 0; b < dtAD_.size(); ++b) {
        // Prepares the boards without starting them; the start itself goes through cardList_,
        // which must already contain their subsystems.
        if (boardAD_[b] && dtAD_[b] && !channelNo_[b].empty()) dtAD_[b]->PrepareStart();
      }
      // Open Layers requires the list to be prestarted before it is started, so step 0 must
      // succeed before step 1. Either failure ends the test, even when there is no text for the
      // code.
      for (int step = 0; step < 2; ++step) {
        const TOLError e = step == 0 ? OpenLayers().olDaSimultaneousPrestart(cardList_)
                                     : OpenLayers().olDaSimultaneousStart(cardList_);
        if (e != ol::NoError) {
          const std::string text = SimultaneousStartText(e, step == 1);
          if (!text.empty()) {
            ShowOrLogMessage(interactive, text, TPromptKind::Error, TPromptButtons::OK);
          }
          EndWith(ae::UserStop);
          return false;
        }
      }
    } else {
      for (b = 0; b < dtAD_.size(); ++b) {
        // Without simultaneous start the boards begin one after another, so their first scans are
        // slightly apart.
        if (boardAD_[b] && dtAD_[b] && !channelNo_[b].empty()) dtAD_[b]->Start();
      }
    }
  } catch (const std::exception& e) {
    ShowOrLogMessage(interactive,
                     "Error starting board " +
                         (b < cfg_.DTBoards.size() ? cfg_.DTBoards[b].Name : std::string()) + ": " +
                         e.what(),
                     TPromptKind::Error, TPromptButtons::OK);
    EndWith(ae::HardwareError);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- trigger of the delayed start

void TAcquisitionRun::CloseTrigger() {
  // Can be called repeatedly and with no trigger open: both handles are empty after the first
  // call. It serves both makes of board, as at most one of the two is set.
  dtTrigger_.reset();
  if (niTrigger_ != nullptr) {
    ni::StopTask(niTrigger_);
    ni::ClearTask(niTrigger_);
    niTrigger_ = nullptr;
  }
}

void TAcquisitionRun::DelayedWaitOver() {
  // The callback is optional, so an unset one is skipped.
  if (sv_.DelayedWaitEnded) sv_.DelayedWaitEnded();
}

void TAcquisitionRun::AbandonDelayedStart(const std::string& Text) {
  // The trigger is closed and the wait reported as over before the message appears, so the device
  // is not held while the prompt waits for an answer. Callers return false straight afterwards and
  // must not touch the trigger again.
  CloseTrigger();
  triggerFreedBoards_ = false;
  DelayedWaitOver();
  ShowOrLogMessage(SetUpInteractive(), Text, TPromptKind::Error, TPromptButtons::OK);
  EndWith(ae::HardwareError);
}

// Opens the trigger object of a Data Translation or National Instruments board. False when the
// test was abandoned.
bool TAcquisitionRun::OpenTrigger() {
  const auto& ds = cfg_.DelayedStartConfig;
  triggerFreedBoards_ = false;
  // Manufacturer 0 has no device to open; TriggerFired draws a random number for it instead.
  if (cfg_.DAQManufacturer == 0) return true;
  const TBoardArray& boards = cfg_.DAQManufacturer == 1 ? cfg_.DTBoards : cfg_.NIBoards;
  // Type 0 is an analog trigger and type 1 a digital one. The board number is checked here because
  // it indexes the board list directly below.
  if (ds.BoardNo < 0 || static_cast<std::size_t>(ds.BoardNo) >= boards.size() ||
      (ds.TriggerType != 0 && ds.TriggerType != 1)) {
    AbandonDelayedStart("Error in delayed start configuration");
    return false;
  }
  const TBoardRecord& board = boards[ds.BoardNo];
  const std::string& name = board.Name;
  if (cfg_.DAQManufacturer == 1) {
    dtTrigger_ = NewDTObject();
    try {
      dtTrigger_->SetDevice(name);
    } catch (const std::exception&) {
      AbandonDelayedStart("Error initializing Board: " + name + " for delayed start");
      return false;
    }
    const bool analog = ds.TriggerType == 0;
    try {
      if (analog) {
        // The inputs of the test hold the analog input subsystem: released for the wait.
        FreeDataTranslationBoards();
        // Records that the test's boards were given up for the wait and have to be set up again.
        // It is set after the release, so it stays false if the release throws. A digital trigger
        // leaves the boards alone.
        triggerFreedBoards_ = true;
      }
      dtTrigger_->SetSubSystem(analog ? TDXSubSystem::susAd : TDXSubSystem::susDin);
      // Thrown to reach the handler below, so that a board without this subsystem gives the same
      // message as one that fails to open it.
      if (dtTrigger_->SubSystem() == TDXSubSystem::susNone) throw EMarelogError("no subsystem");
      if (analog) {
        dtTrigger_->SetChannelType(board.AnalogInputSettings.ChannelType[0] == 0
                                       ? TDXChannelType::chtSingle
                                       : TDXChannelType::chtDifferential);
      }
    } catch (const std::exception&) {
      AbandonDelayedStart((analog ? "Error initializing AD subsystem on board "
                                  : "Error initializing Din subsystem on board ") +
                          name + " for delayed start");
      return false;
    }
    try {
      // The trigger is polled one value at a time, so neither DMA nor continuous flow is wanted. A
      // negative subsystem number is taken as 0.
      dtTrigger_->SetDmaUsage(false);
      dtTrigger_->SetDataFlow(TDXDataFlow::dafSingleValue);
      dtTrigger_->SetSubSystemElement(static_cast<std::uint32_t>(std::max(ds.SubSystemNo, 0)));
    } catch (const std::exception&) {
      AbandonDelayedStart("Error setting DMA channels on board " + name + " for delayed start");
      return false;
    }
    return true;
  }
  // National Instruments.
  if (!NIDAQmxLoaded || ni::CreateTask("", &niTrigger_) != 0) {
    // Nulled so that CloseTrigger, called while abandoning, does not clear a task that was not
    // created.
    niTrigger_ = nullptr;
    AbandonDelayedStart(kDelayedConfigText);
    return false;
  }
  std::int32_t st = 0;
  if (ds.TriggerType == 0) {
    std::string channel;
    std::int32_t terminal = 0;
    // Measurement type 0 is fixed: an analog trigger reads a voltage, and over the full board
    // range, without a channel gain.
    if (!NIPhysicalChannel(board, 0, ds.InterfacePoint, channel, terminal)) {
      AbandonDelayedStart(kDelayedConfigText);
      return false;
    }
    const auto& caps = board.AnalogInputCapabilities[0];
    st = ni::CreateAIVoltageChan(niTrigger_, channel.c_str(), "", terminal, caps.LowerRange,
                                 caps.UpperRange, nidaqmx::Val_Volts, nullptr);
  } else {
    const auto& lines = board.DigitalInputCapabilities.Channels;
    // The list is indexed by port and then by line, so the port must be checked before the size of
    // its line list is looked up.
    if (ds.SubSystemNo < 0 || static_cast<std::size_t>(ds.SubSystemNo) >= lines.size() ||
        ds.InterfacePoint < 0 ||
        static_cast<std::size_t>(ds.InterfacePoint) >= lines[ds.SubSystemNo].size()) {
      AbandonDelayedStart(kDelayedConfigText);
      return false;
    }
    st = ni::CreateDIChan(niTrigger_, lines[ds.SubSystemNo][ds.InterfacePoint].c_str(), "", 0);
  }
  // Started once here and kept running for the whole wait, so each poll is just a read. A negative
  // code from either the channel or the start ends up in the same message.
  if (st >= 0) st = ni::StartTask(niTrigger_);
  if (st < 0) {
    AbandonDelayedStart("Delayed Start Error\r\r" + NIText(st));
    return false;
  }
  return true;
}

// One test of the trigger. False when a read failed (the test was abandoned).
bool TAcquisitionRun::TriggerFired(bool& Fired) {
  // A true result means the poll worked, not that the trigger fired; that is in Fired, which is
  // reset first so that it is false on each early way out.
  const auto& ds = cfg_.DelayedStartConfig;
  Fired = false;
  double v = 0.0;
  if (cfg_.DAQManufacturer == 0) {
    // Stands in for a device: a draw above 0.998 fires for the analog type and above 0.95 for the
    // digital type. If draws are uniform from 0 to 1, that is about one poll in 500 and one in 20.
    Fired = random_() > (ds.TriggerType == 0 ? 0.998 : 0.95);
    return true;
  }
  if (cfg_.DAQManufacturer == 1) {
    // Without an open trigger the poll reports "not fired" rather than a failure.
    if (!dtTrigger_) return true;
    try {
      if (ds.TriggerType == 0) {
        v = dtTrigger_->GetSingleValue(ds.InterfacePoint, 1.0);
      } else {
        const std::int32_t p = dtTrigger_->GetDigitalValue(ds.InterfacePoint);
        // Picks one bit out of the port value: for 12 (binary 1100) and point 3 the result is 1.
        // The shift is held to 0 to 31, as a larger one would be undefined for a 32-bit value.
        Fired = ((p >> std::clamp(ds.InterfacePoint, 0, 31)) & 1) == ds.TriggerValueDigital;
        return true;
      }
    } catch (const std::exception& e) {
      AbandonDelayedStart(std::string("Delayed Start Error\r\r") + e.what());
      return false;
    }
  } else {
    if (niTrigger_ == nullptr) return true;
    if (ds.TriggerType == 0) {
      const std::int32_t st = ni::ReadAnalogScalarF64(niTrigger_, 5.0, &v, nullptr);
      if (st < 0) {
        AbandonDelayedStart("Delayed Start Error\r\r" + NIText(st));
        return false;
      }
    } else {
      std::uint8_t line = 0;
      std::int32_t read = 0, bytes = 0;
      const std::int32_t st =
          ni::ReadDigitalLines(niTrigger_, 1, 5.0, 1, &line, 1, &read, &bytes, nullptr);
      if (st < 0) {
        AbandonDelayedStart("Delayed Start Error\r\r" + NIText(st));
        return false;
      }
      // The task holds a single line, so the byte is its state and can be compared directly,
      // without the bit selection used for the other make.
      Fired = line == ds.TriggerValueDigital;
      return true;
    }
  }
  // Mode 0 fires below the threshold and mode 1 above it; another mode does not fire. Equality
  // does not count: with 2.5 in mode 1, a reading of 2.5 waits and 2.6 fires. The level is tested,
  // not a crossing, so a signal already beyond the threshold fires on the first poll.
  Fired = (ds.TriggerModeAnalog == 0 && v < ds.TriggerValueAnalog) ||
          (ds.TriggerModeAnalog == 1 && v > ds.TriggerValueAnalog);
  return true;
}
