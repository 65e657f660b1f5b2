// The acquisition run's Data Translation boards: the set-up of their input, output and digital
// subsystems for a test (Open Layers), the rule outputs written to them, and their release.
#include <algorithm>
#include <string>

#include "acquisition/acquisition_run.h"
#include "types/number_text.h"
#include "types/rounding.h"

// Rule outputs on the boards' analog output and digital output subsystems.
class TAcquisitionRun::TDTOutputs : public TOutputWriter {
 public:
  explicit TDTOutputs(TAcquisitionRun& Run) : run_(Run) {}
  // The slot is looked up by board number; at() throws for a number beyond the boards, and that
  // comes back as false with the text in err. An empty slot counts as success.
  bool WriteAnalog(std::int32_t b, std::int32_t e, std::int32_t ch, double v,
                   std::string& err) override {
    try {
      auto& obj = run_.dtDA_.at(b);
      if (!obj) return true;  // no rule of the test drives it
      // Changing the element releases the subsystem and opens it again with the cached settings,
      // so it is done only when a write goes to a different element.
      if (obj->SubSystemElement() != static_cast<std::uint32_t>(e)) {
        obj->SetSubSystemElement(static_cast<std::uint32_t>(e));
      }
      obj->SetSingleValue(static_cast<float>(v), ch, 1.0);
      return true;
    } catch (const std::exception& x) {
      err = x.what();
      return false;
    }
  }
  // Writes the whole port at once: p picks the subsystem element and the word goes to its channel
  // 0. The unnamed vector parameter is not used.
  bool WriteDigitalPort(std::int32_t b, std::int32_t p, std::uint32_t word,
                        const std::vector<std::int32_t>&, std::string& err) override {
    try {
      auto& obj = run_.dtDOUT_.at(b);
      if (!obj) return true;
      if (obj->SubSystemElement() != static_cast<std::uint32_t>(p)) {
        obj->SetSubSystemElement(static_cast<std::uint32_t>(p));
      }
      // The cast keeps the bit pattern, so a word of 0xFFFFFFFF is passed on as -1 with all 32
      // bits set.
      obj->SetDigitalValue(0, static_cast<std::int32_t>(word));
      return true;
    } catch (const std::exception& x) {
      err = x.what();
      return false;
    }
  }

 private:
  TAcquisitionRun& run_;
};

// The object keeps a reference to the dispatcher, so whichever is taken here, the run's own or the
// default one, has to outlive it.
std::unique_ptr<TDXDataTranslation> TAcquisitionRun::NewDTObject() {
  return std::make_unique<TDXDataTranslation>(
      sv_.OpenLayers ? *sv_.OpenLayers : DefaultOpenLayersBackend(),
      sv_.Dispatcher ? *sv_.Dispatcher : DefaultNotificationDispatcher());
}

// Works in passes: open the input of each board in use, settle whether the boards can start
// together, send the sampling settings, then open the outputs that enabled rules need. A false
// return leaves the objects made so far in their vectors, where FreeDataTranslationBoards finds
// and releases them.
bool TAcquisitionRun::InitDataTranslationBoards() {
  const TBoardArray& boards = cfg_.DTBoards;
  dtAD_.clear();
  dtAD_.resize(boards.size());
  channelNo_.assign(std::max<std::size_t>(boards.size(), 1), {});
  const bool hardware = cfg_.TriggerMode == "Hardware";
  const bool interactive = SetUpInteractive();
  auto fail = [&](const std::string& text) {
    ShowOrLogMessage(interactive, text, TPromptKind::Error, TPromptButtons::OK);
    return false;
  };
  for (std::size_t b = 0; b < boards.size(); ++b) {
    // Boards without inputs in use keep a null entry, so an index into dtAD_ stays the board
    // number.
    if (!boardAD_[b]) continue;
    const std::string& name = boards[b].Name;
    dtAD_[b] = NewDTObject();
    try {
      dtAD_[b]->SetDevice(name);
    } catch (const std::exception&) {
      return fail("Error initializing Board: " + name);
    }
    try {
      dtAD_[b]->SetSubSystem(TDXSubSystem::susAd);
    } catch (const std::exception&) {
      return fail("Error initializing AD subsystem on board " + name);
    }
    try {
      // Entry 0 decides the channel type for the whole board.
      dtAD_[b]->SetChannelType(boards[b].AnalogInputSettings.ChannelType[0] == 0
                                   ? TDXChannelType::chtSingle
                                   : TDXChannelType::chtDifferential);
    } catch (const std::exception& e) {
      return fail(e.what());
    }
    try {
      dtAD_[b]->SetDmaUsage(boards[b].AnalogInputSettings.UseDMA > 0);
    } catch (const std::exception&) {
      return fail("Error setting DMA channels on board " + name);
    }
    TDXDataTranslation& obj = *dtAD_[b];
    // The handlers hold a pointer to the run and are called from the object's WndProc, so the
    // objects must be gone before the run is.
    obj.OnUnderrunError = [this](TDXDataTranslation*, TDXDescArraySingle&) {
      DTErrorEvent("Buffer underrun.");
    };
    obj.OnBufferReused = [this](TDXDataTranslation*) {
      DTErrorEvent(
          "Data has been lost due to reusing buffers.\r\rIncreasing number of buffer "
          "and/or buffersize to prevent reusing buffers.");
    };
    obj.OnOverrunError = [this](TDXDataTranslation*, TDXDescArraySingle&) {
      DTErrorEvent("Buffer overrun.");
    };
    obj.OnTriggerError = [this](TDXDataTranslation*, TDXDescArraySingle&) {
      DTErrorEvent("Trigger Error.");
    };
    obj.OnQueueDone = [this](TDXDataTranslation*) {
      DTErrorEvent("The ready queue is exhausted.");
    };
  }
  // Simultaneous start: every board in use must support it.
  bool syncList = false;
  if (hardware && boardsInUse_ > 1) {
    syncList = true;
    // Going through the channels checks just the boards that carry one, and the loop ends at the
    // first board without support.
    for (std::int32_t c = 0; c < s_.NumberOfChannels && syncList; ++c) {
      const auto& board = boards[cfg_.Channels[c].BoardNo];
      if (board.GeneralAnalogInputCapabilities.SupportsSimutanousStart) continue;
      // A Yes is remembered in useSyncStartErrorAlreadyShown_, so a later set-up skips the
      // question and goes on without a common start. Any other answer ends the set-up.
      if (!useSyncStartErrorAlreadyShown_ &&
          sv_.Prompt->Ask("Simultaneous start not supported by " + board.Name +
                              "\r\rSynchronization between cards can be lost if you use "
                              "hardware timer. Continue anyway?",
                          TPromptKind::Information,
                          TPromptButtons::YesNoCancel) != TPromptAnswer::Yes) {
        return false;
      }
      useSyncStartErrorAlreadyShown_ = true;
      syncList = false;
    }
  }
  for (std::size_t b = 0; b < boards.size(); ++b) {
    if (!boardAD_[b]) continue;
    TDXDataTranslation& obj = *dtAD_[b];
    const std::string& name = boards[b].Name;
    const bool perChannel = boards[b].AnalogInputCapabilities[0].SupportsFilterPerChannel;
    try {
      channelNo_[b].clear();
      if (!hardware) {
        obj.SetDataFlow(TDXDataFlow::dafSingleValue);
        for (std::int32_t c = 0; c < s_.NumberOfChannels; ++c) {
          const auto& ch = cfg_.Channels[c];
          if (ch.BoardNo != static_cast<std::int32_t>(b)) continue;
          // SetChannelFilter acts on the channel selected last. A board with one filter for all
          // its channels gets each value on channel 0, so the last channel with a positive filter
          // decides.
          obj.SetChannel(perChannel ? ch.InterfacePoint : 0);
          if (ch.Filter > 0) obj.SetChannelFilter(ch.Filter);
        }
        continue;
      }
      obj.SetDataFlow(TDXDataFlow::dafContinuous);
      obj.SetWrapMode(TDXWrapMode::wrpMultiple);
      obj.SetBufferCount(
          static_cast<std::uint32_t>(std::max(cfg_.HardwareTriggerNumberOfBuffers, 1)));
      if (b < 10) {
        // The handler keeps its own copy of b, so each board reports its buffers under its own
        // number after the loop has moved on.
        obj.OnBufferDone = [this, b](TDXDataTranslation*, TDXDescArraySingle& data) {
          BufferDone(data, static_cast<std::int32_t>(b));
        };
      }
      TDynamicVectorString list;
      for (std::int32_t c = 0; c < s_.NumberOfChannels; ++c) {
        const auto& ch = cfg_.Channels[c];
        if (ch.BoardNo != static_cast<std::int32_t>(b)) continue;
        channelNo_[b].push_back(c);
        // The order of this list is the order of the samples within a scan, so entry k belongs to
        // channel channelNo_[b][k]. A gain of 0 or less is sent as 1, and false in the third field
        // means the entry's samples are kept.
        list.push_back(std::to_string(ch.InterfacePoint) + " " +
                       FloatToStrGeneral(ch.Gain > 0 ? ch.Gain : 1.0) + " false");
        obj.SetChannel(perChannel ? ch.InterfacePoint : 0);
        if (ch.Filter > 0) obj.SetChannelFilter(ch.Filter);
      }
      // A board without channels has nothing to sample; continue also keeps it off the
      // simultaneous start list below.
      if (list.empty()) continue;
      obj.SetCGL(list);
      const double throughput = boards[b].GeneralAnalogInputCapabilities.MaxThrougput;
      // The board clock counts single conversions, not scans: 4 channels at 500 Hz need 2000 Hz,
      // and it is this product that the throughput limits.
      const double clock = static_cast<double>(list.size()) * s_.SampleFreq;
      if (throughput > 0 && clock > throughput) {
        sv_.Prompt->Ask("Sample frequency too high. Maximum throughput is " +
                            FloatToStrGeneral(throughput) + " Hz",
                        TPromptKind::Error, TPromptButtons::OK);
        return false;
      }
      obj.SetClockFrequency(clock);
      // Scans per buffer, given directly or as a duration: 0.5 s at 1000 Hz gives 500.
      std::int64_t p =
          cfg_.HardwareTriggerBuffersSizeUnit == 0
              ? cfg_.HardwareTriggerBuffersSizePoints
              : RoundToInt64Saturated(cfg_.HardwareTriggerBuffersSizeSeconds * s_.SampleFreq);
      if (p < 1) p = 1;
      // The buffer size counts the samples of all entries, so 500 scans of 4 channels give 2000.
      // It follows SetCGL because SetBufferSize rounds to whole scans of the list set there.
      obj.SetBufferSize(static_cast<std::uint32_t>(
          std::min<std::int64_t>(p * static_cast<std::int64_t>(list.size()), 0x7fffffff)));
    } catch (const std::exception& e) {
      return fail("Error setting up board " + name + ": " + e.what());
    }
    if (syncList) {
      // One list serves all boards: it is fetched for the first of them, and cardListTaken_ tells
      // FreeDataTranslationBoards that there is something to release.
      if (!cardListTaken_) {
        const TOLError e = OpenLayers().olDaGetSSList(cardList_);
        if (e != ol::NoError) {
          if (e == ol::NotSupported) {
            sv_.Prompt->Ask("Simultaneous start not supported by " + name, TPromptKind::Error,
                            TPromptButtons::OK);
          } else if (e == ol::NoMemory) {
            sv_.Prompt->Ask("Cannot allocate buffer transfer list", TPromptKind::Error,
                            TPromptButtons::OK);
          }
          return false;
        }
        cardListTaken_ = true;
      }
      const TOLError e = OpenLayers().olDaPutDassToSSList(cardList_, obj.HandleDass());
      if (e != ol::NoError) {
        std::string text;
        if (e == ol::NotSupported) text = "Simultaneous start not supported by " + name;
        if (e == ol::BadSubsystemHandle) {
          text = "Illegal subsystem handle specified (OLBADSSHANDLE)\r\rSend bugreport";
        }
        if (e == ol::BadSSListHandle) {
          text =
              "Illegal simultaneous start list handle specified (OLBADSSLISTHANDLE)\r\rSend "
              "bugreport";
        }
        if (e == 114) {
          text =
              "DASS handle is already on simultaneous start list "
              "(OLSSHANDLEALREADYONLIST)\r\rSend bugreport";
        }
        if (!text.empty()) sv_.Prompt->Ask(text, TPromptKind::Error, TPromptButtons::OK);
        return false;
      }
    }
  }
  useSyncStart_ = syncList;
  // Output subsystems of the rules.
  dtDA_.clear();
  dtDOUT_.clear();
  // To TDTOutputs, a slot that stays null means that no rule drives the board.
  dtDA_.resize(boards.size());
  dtDOUT_.resize(boards.size());
  for (const auto& r : cfg_.OutputRulesPumpControl) {
    if (!r.Enabled || r.BoardNo < 0 || static_cast<std::size_t>(r.BoardNo) >= boards.size()) {
      continue;
    }
    // The reference lets the first enabled rule fill the slot; later rules for the same board and
    // kind find it taken and share the object. Which element to use is left to each write.
    auto& slot = r.OutputCtrlMethod == 0 ? dtDA_[r.BoardNo] : dtDOUT_[r.BoardNo];
    if (slot) continue;
    const std::string& name = boards[r.BoardNo].Name;
    try {
      slot = NewDTObject();
      slot->SetDevice(name);
      if (r.OutputCtrlMethod == 0) {
        slot->SetSubSystem(TDXSubSystem::susDa);
        slot->SetChannelType(boards[r.BoardNo].AnalogOutputSettings.ChannelType != 0
                                 ? TDXChannelType::chtDifferential
                                 : TDXChannelType::chtSingle);
      } else {
        slot->SetSubSystem(TDXSubSystem::susDout);
        slot->SetChannelType(TDXChannelType::chtDifferential);
      }
      // SetSingleValue writes nothing in any other data flow.
      slot->SetDataFlow(TDXDataFlow::dafSingleValue);
    } catch (const std::exception& e) {
      return fail("Error initializing output subsystem on board " + name + ": " + e.what());
    }
  }
  boardOutputs_ = std::make_unique<TDTOutputs>(*this);
  return true;
}

void TAcquisitionRun::FreeDataTranslationBoards() {
  // The list goes first, while the subsystem handles put on it are still open; the resets below
  // release those.
  if (cardListTaken_) {
    OpenLayers().olDaReleaseSSList(cardList_);
    cardListTaken_ = false;
    cardList_ = 0;
  }
  for (auto* list : {&dtAD_, &dtDA_, &dtDOUT_}) {
    for (auto& obj : *list) {
      try {
        // The destructor aborts the subsystem and detaches its window, so notifications still
        // queued no longer reach the run.
        obj.reset();
      } catch (...) {
        // Releasing never fails the end of a test.
      }
    }
    list->clear();
  }
}
