/*
 * Reads gauge voltages from the boards of one manufacturer and turns the averaged readings into
 * calibration functions, offsets and ratings. MakeAcqCalibSampler picks the sampler: Start checks
 * and opens what it needs, ReadScan fills one value per measured channel, Release closes again.
 * CalcAcqCalibrations makes the list rows and report data from the means and variances, and
 * TransferCalibrations writes the shown texts back into the channels. Two indexings meet here:
 * samplers write by the place k in Measured, while MeanPos and VarPos are read by the channel
 * index i.
 */
#include "acquisition/gauge_calibration_acq.h"

#include <algorithm>
#include <cmath>

#include "acquisition/boards/dx_data_translation.h"
#include "acquisition/boards/nidaqmx_binding.h"
#include "numeric/calibration_expression.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

std::string ChannelText(std::int32_t i) { return "Channel " + IntToStr(std::int64_t{i} + 1); }

// The board of a measured channel, checked: it exists and is enabled.
std::size_t BoardOf(const TAcqCalibBoards& Set, std::int32_t i) {
  // The index i is used unchecked, so CheckMeasured has to have passed first.
  const TChannelsElement& c = Set.Channels[static_cast<std::size_t>(i)];
  if (c.BoardNo < 0 || static_cast<std::size_t>(c.BoardNo) >= Set.Boards.size() ||
      !Set.Boards[static_cast<std::size_t>(c.BoardNo)].Enabled)
    throw EMarelogError(ChannelText(i) + " is not on an enabled board");
  return static_cast<std::size_t>(c.BoardNo);
}

void CheckMeasured(const TAcqCalibBoards& Set) {
  for (std::int32_t i : Set.Measured)
    if (i < 0 || static_cast<std::size_t>(i) >= Set.Channels.size())
      throw EMarelogError("A measured channel is not in the channel list");
}

class TDemoCalibSampler : public TAcqCalibSampler {
 public:
  explicit TDemoCalibSampler(const TAcqCalibBoards& Set)
      : count_(Set.Measured.size()), pos_(Set.Pos),
        random_(Set.Seed != 0 ? Set.Seed : std::random_device{}()), uniform_(0.0, 0.02) {}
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

// Holds one subsystem object per enabled board in the slot of the board's own index; the slots of
// other boards stay null. reads_ gives slot and channel for each place k, so a scan needs no
// further look into the set-up.
class TDTCalibSampler : public TAcqCalibSampler {
 public:
  explicit TDTCalibSampler(const TAcqCalibBoards& Set) : set_(Set) {}
  void Start() override {
    CheckMeasured(set_);
    // This first pass checks all measured channels, so a wrong board or channel number is reported
    // before any subsystem is opened.
    for (std::int32_t i : set_.Measured) {
      const std::size_t b = BoardOf(set_, i);
      const std::int32_t ch = set_.Channels[static_cast<std::size_t>(i)].InterfacePoint;
      if (ch < 0 || ch >= TDXDataTranslation::kChannels)
        throw EMarelogError(ChannelText(i) + " has no channel " + IntToStr(ch) + " on its board");
      reads_.push_back({b, ch});
    }
    try {
      boards_.resize(set_.Boards.size());
      for (std::size_t b = 0; b < set_.Boards.size(); ++b) {
        const TBoardRecord& r = set_.Boards[b];
        if (!r.Enabled) continue;
        auto d = set_.OpenLayers ? std::make_unique<TDXDataTranslation>(*set_.OpenLayers)
                                 : std::make_unique<TDXDataTranslation>();
        d->SetDevice(r.Name);
        d->SetSubSystem(TDXSubSystem::susAd);
        d->SetChannelRangeMax(10.0);
        d->SetChannelRangeMin(-10.0);
        d->SetDataFlow(TDXDataFlow::dafSingleValue);
        d->SetChannelType(r.AnalogInputSettings.ChannelType[0] != 0
                              ? TDXChannelType::chtDifferential
                              : TDXChannelType::chtSingle);
        // Stored only after its settings went through: a board that throws on the way is destroyed
        // with d, and the handler below deals with those stored earlier.
        boards_[b] = std::move(d);
      }
    } catch (...) {
      Release();
      throw;
    }
  }
  void ReadScan(double* Values) override {
    for (std::size_t k = 0; k < reads_.size(); ++k)
      Values[k] = static_cast<double>(boards_[reads_[k].Board]->GetSingleValue(reads_[k].Channel, 1.0));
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
  std::vector<TRead> reads_;
  std::vector<std::unique_ptr<TDXDataTranslation>> boards_;
};

std::string NIError(std::int32_t status) {
  std::string text;
  GetNIDAQmxErrorString(status, text);
  return text.empty() ? "NI-DAQmx error " + IntToStr(status) : text;
}

constexpr std::int32_t kNIReadBuffer = 1000;

// Keeps one task handle per board index, null for boards that are not enabled. Start notes in
// BoardChannelNumbers which place k each task channel has, and ReadScan uses that to sort the
// values back into the order of Measured.
class TNICalibSampler : public TAcqCalibSampler {
 public:
  explicit TNICalibSampler(const TAcqCalibBoards& Set)
      : set_(Set), buffer_(static_cast<std::size_t>(kNIReadBuffer), 0.0) {}
  ~TNICalibSampler() override { Release(); }
  void Start() override {
    CheckMeasured(set_);
    try {
      // Null handles come first, so Release can tell the tasks really made from those missing when
      // a later step throws.
      tasks_.assign(set_.Boards.size(), nullptr);
      BoardChannelNumbers.assign(set_.Boards.size(), {});
      // A task is made for an enabled board even when no measured channel lies on it; ReadScan
      // skips such a task.
      for (std::size_t b = 0; b < set_.Boards.size(); ++b)
        if (set_.Boards[b].Enabled) Check(ni::CreateTask("", &tasks_[b]));
      for (std::size_t k = 0; k < set_.Measured.size(); ++k) {
        const std::int32_t i = set_.Measured[k];
        const TChannelsElement& c = set_.Channels[static_cast<std::size_t>(i)];
        const std::size_t b = BoardOf(set_, i);
        if (c.MeasType < 0 || c.MeasType > 1)
          throw EMarelogError(ChannelText(i) + " has no measurement type");
        const TBoardRecord& r = set_.Boards[b];
        const TAnalogInputCapabilitiesRecord& cap =
            r.AnalogInputCapabilities[static_cast<std::size_t>(c.MeasType)];
        const std::int32_t type = r.AnalogInputSettings.ChannelType[static_cast<std::size_t>(c.MeasType)];
        // Both tables are indexed by the same input type, 0 to 3, and must keep the same order, or
        // a physical channel would be opened with the terminal configuration of another list.
        static constexpr std::int32_t kConfigs[] = {nidaqmx::Val_RSE, nidaqmx::Val_NRSE,
                                                    nidaqmx::Val_Diff, nidaqmx::Val_PseudoDiff};
        const TDynamicVectorAnsiString* names[] = {
            &cap.ChannelsReferencedSingleEnded, &cap.ChannelsNonReferencedSingleEnded,
            &cap.ChannelsDifferential, &cap.ChannelsPseudodifferential};
        if (type < 0 || type > 3) throw EMarelogError(ChannelText(i) + " has no input type");
        const TDynamicVectorAnsiString& list = *names[type];
        // InterfacePoint is a position in the list of the chosen input type, not the number in the
        // physical name: in a list of Dev1/ai0 and Dev1/ai4, point 1 is Dev1/ai4.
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
        // Noted right after the channel joined the task, so position m here is position m in a
        // scan. With places 0, 1, 2 on boards 1, 0, 0 the lists become {1, 2} for board 0 and {0}
        // for board 1.
        BoardChannelNumbers[b].push_back(static_cast<std::int32_t>(k));
        if (BoardChannelNumbers[b].size() > buffer_.size())
          throw EMarelogError("Too many channels on one board for a scan");
      }
    } catch (...) {
      // The tasks already made are cleared: nothing stays open after a failed set-up.
      Release();
      // The caller gets the exception that stopped the set-up; errors from clearing are dropped,
      // so a later Release does not report them.
      releaseErrors_.clear();
      throw;
    }
  }
  void ReadScan(double* Values) override {
    for (std::size_t b = 0; b < tasks_.size(); ++b) {
      const TDynamicVectorInteger& places = BoardChannelNumbers[b];
      if (!tasks_[b] || places.empty()) continue;
      std::int32_t read = 0;
      // The array size is one value per channel, so at most one scan fits. Grouping by scan number
      // puts its values side by side in task order, which the loop below relies on. The read
      // itself starts a task that is not running, so Start does not do it.
      Check(ni::ReadAnalogF64(tasks_[b], nidaqmx::Val_ReadAllAvailable, 1.0,
                              nidaqmx::Val_GroupByScanNumber, buffer_.data(),
                              static_cast<std::uint32_t>(places.size()), &read, nullptr));
      if (read < 1) throw EMarelogError("No scan was read from the board");
      for (std::size_t m = 0; m < places.size(); ++m)
        Values[static_cast<std::size_t>(places[m])] = buffer_[m];
    }
  }
  // Goes on after an error, so one failing board does not keep the others open. A repeated call
  // finds no tasks and returns the same first error.
  std::string Release() override {
    for (TNITaskHandle& t : tasks_) {
      if (!t) continue;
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

// A place outside the matrix reads as 0, which covers empty rows and rows shorter than the channel
// list.
double At(const TDynamicMatrix& m, std::size_t p, std::size_t i) {
  return p < m.size() && i < m[p].size() ? m[p][i] : 0.0;
}

}  // namespace

TDynamicVectorInteger MeasuredChannels(const TChannelsArray& Channels) {
  TDynamicVectorInteger out;
  for (std::size_t i = 0; i < Channels.size(); ++i)
    if (Channels[i].WaveGauge || Channels[i].MeasOffset) out.push_back(static_cast<std::int32_t>(i));
  return out;
}

bool HasWaveGauges(const TChannelsArray& Channels) {
  return std::any_of(Channels.begin(), Channels.end(),
                     [](const TChannelsElement& c) { return c.WaveGauge; });
}

std::unique_ptr<TAcqCalibSampler> MakeAcqCalibSampler(const TAcqCalibBoards& Set) {
  switch (Set.Manufacturer) {
    case kManufacturerDT:
      return std::make_unique<TDTCalibSampler>(Set);
    case kManufacturerNI:
      return std::make_unique<TNICalibSampler>(Set);
    default:
      return std::make_unique<TDemoCalibSampler>(Set);
  }
}

// Out is rebuilt on each call, while the old ratings in Reliabillity are the level the rating
// functions start from. Without position 1 or with an unusable order the result stays empty; a
// position text that is not a number leaves it Shown with an Error and no rows.
void CalcAcqCalibrations(const TAcqCalibInputs& In, TDynamicVectorInteger& Reliabillity,
                         TAcqCalibResult& Out) {
  Out = TAcqCalibResult{};
  const std::size_t N = In.MeanPos.size();
  if (N == 0 || In.MeanPos[0].empty()) return;
  bool all = true;
  for (const TDynamicVector& row : In.MeanPos)
    if (row.empty()) all = false;
  // Text that is not a number counts as order 0. A polynomial of order n needs n + 1 positions, so
  // with N = 2 only order 1 passes; N also counts positions not yet measured. Without wave gauges
  // the order does not matter.
  const std::int32_t n = TryStrToInt(In.OrderText).value_or(0);
  if (In.WaveGauges && (n < 1 || static_cast<std::size_t>(n) >= N)) return;
  Out.Shown = true;
  Out.ModelData.assign(In.Channels.size(), TGaugeFitData{});
  if (Reliabillity.size() < In.Measured.size()) Reliabillity.resize(In.Measured.size(), kNoWarning);

  std::vector<double> positions;
  if (all && In.WaveGauges) {
    for (std::size_t p = 0; p < N; ++p) {
      const std::string text = p < In.PositionTexts.size() ? In.PositionTexts[p] : std::string();
      const std::optional<double> v = TryStrToFloat(text);
      if (!v) {
        Out.Error = "'" + text + "' is not a valid floating point value";
        return;
      }
      positions.push_back(*v);
    }
  }
  for (std::size_t k = 0; k < In.Measured.size(); ++k) {
    const std::int32_t i = In.Measured[k];
    if (i < 0 || static_cast<std::size_t>(i) >= In.Channels.size()) continue;
    const TChannelsElement& c = In.Channels[static_cast<std::size_t>(i)];
    TAcqCalibRow row;
    row.Channel = i;
    row.ChannelNo = IntToStr(std::int64_t{i} + 1);
    row.Name = c.Name;
    row.Ra2 = kNoValue;
    // While a position is missing, a wave gauge is treated like an offset channel: no function,
    // and a rating from the variance at position 1.
    if (!c.WaveGauge || !all) {
      row.Calib = kNoValue;
      Reliabillity[k] = LevelFromOffsetVariance(At(In.VarPos, 0, static_cast<std::size_t>(i)),
                                                Reliabillity[k]);
    } else {
      std::vector<double> means(N), variances(N);
      for (std::size_t p = 0; p < N; ++p) {
        means[p] = At(In.MeanPos, p, static_cast<std::size_t>(i));
        variances[p] = At(In.VarPos, p, static_cast<std::size_t>(i));
      }
      // Mean voltages are the x values and positions the y values, so the function turns a voltage
      // into a position. After a failed fit the row still takes fit.Calib, but the channel's
      // ModelData element stays empty.
      TGaugeFit fit = FitGauge(positions, means, variances, n, Reliabillity[k]);
      row.Calib = fit.Calib;
      if (fit.Success) {
        row.Ra2 = Ra2Text(fit.Ra2);
        TGaugeFitData& g = Out.ModelData[static_cast<std::size_t>(i)];
        g.ChannelName = c.Name;
        g.ChannelXCoord = c.XPos;
        g.ChannelYCoord = c.YPos;
        g.Calib = fit.Calib;
        // The mean voltage at position 1, not the constant term of the polynomial.
        g.Offset = means[0];
        g.R2a = fit.Ra2;
        g.GaugeData = std::move(fit.Points);
      }
    }
    row.Offset = OffsetText(At(In.MeanPos, 0, static_cast<std::size_t>(i)));
    Out.Rows.push_back(std::move(row));
  }
  Out.Complete = true;
}

TAcqFitPlot MakeAcqFitPlot(const TAcqCalibInputs& In, std::int32_t Channel,
                           const std::string& Calib) {
  TAcqFitPlot plot;
  if (Channel < 0) return plot;
  for (std::size_t p = 0; p < In.MeanPos.size(); ++p) {
    // The empty row of a position not measured drops out here, since its size 0 is not above any
    // channel index.
    if (In.MeanPos[p].size() <= static_cast<std::size_t>(Channel)) continue;
    const std::optional<double> y =
        TryStrToFloat(p < In.PositionTexts.size() ? In.PositionTexts[p] : "");
    if (!y) continue;
    plot.PointX.push_back(In.MeanPos[p][static_cast<std::size_t>(Channel)]);
    plot.PointY.push_back(*y);
  }
  GaugeFitCurve(plot.PointX, Calib, plot.CurveX, plot.CurveY);
  return plot;
}

std::string ReportRefusal(const TDynamicMatrix& MeanPos) {
  if (MeanPos.size() < 2) return kOnlyOffsetsMeasured;
  for (const TDynamicVector& row : MeanPos)
    if (row.empty()) return kNotAllPositionsMeasured;
  return {};
}

// Rows are matched by the number they show, so sorting does not matter. Function and offset are
// handled separately: a row with a bad function can still deliver its offset, and one row can add
// two messages.
std::vector<std::string> TransferCalibrations(const std::vector<TAcqCalibListTexts>& Rows,
                                              TChannelsArray& Channels) {
  std::vector<std::string> messages;
  for (const TAcqCalibListTexts& r : Rows) {
    const std::optional<std::int32_t> no = TryStrToInt(r.ChannelNo);
    if (!no || *no < 1 || static_cast<std::size_t>(*no) > Channels.size()) continue;
    TChannelsElement& c = Channels[static_cast<std::size_t>(*no - 1)];
    if (!c.WaveGauge && !c.MeasOffset) continue;
    if (c.WaveGauge && r.Calib != kFitError && r.Calib != kNoValue) {
      std::string error;
      ValidateCalibFunction(r.Calib, error);
      if (error.empty())
        c.CalibFunction = r.Calib;
      else
        messages.push_back("Error in entered calibration function of channel " + r.ChannelNo +
                           "\r\r" + error);
    }
    if (const std::optional<double> offset = TryStrToFloat(r.Offset))
      c.Offset = *offset;
    else
      messages.push_back("The offset of channel " + r.ChannelNo + " is not a valid floating point");
  }
  return messages;
}

// Sample 1 gives 0 and sample 200 gives 99.5, which rounds to 100, so the bar ends full.
std::int32_t CalibProgress(std::int32_t SampleNo) {
  return RoundToInt(100.0 * (SampleNo - 1) / static_cast<double>(kPositionSamples));
}
