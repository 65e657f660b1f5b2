#pragma once
// A small observer scheme for data sources: a measure source produces blocks of converted
// samples and state changes, and the measure links attached to it receive them through events.
// The board component is the measure source of the program; the links are its receivers.
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

enum class TDXMeasureSourceState { mssRun, mssStop, mssError, mssPause, mssAbort };

enum class TDXMeasureSourceCapabilitiesType {
  mscContinuous,
  mscEquidistant,
  mscCanHarmonize,
  mscSingleChannel,
  mscDualChannel,
  mscSingleValue
};
using TDXMeasureSourceCapabilities = std::set<TDXMeasureSourceCapabilitiesType>;

// The slots of a block: one per channel 0 to 64; slot 64 also collects every channel above it.
inline constexpr int kDXChannelSlots = 65;

// The single-precision values (volts) of one slot; the source owns them and keeps them until
// every receiver has seen the block.
struct TDXChannelBlock {
  float* Values = nullptr;
  std::int32_t Count = 0;
};

// One block of converted samples.
struct TDXDescArraySingle {
  double TimeStart = 0.0;     // s
  double TimeLength = 0.0;    // s
  std::int32_t Channels = 0;  // slots that carry data
  std::array<TDXChannelBlock, kDXChannelSlots> Data{};
};

// What a source will deliver.
struct TDXMeasureSourceSettings {
  double TimeStart = 0.0;   // s
  double TimeLength = 0.0;  // s
  std::int32_t Channels = 0;
  float RangeMin = 0.0f;  // V
  float RangeMax = 0.0f;  // V
  std::array<std::int32_t, kDXChannelSlots> SamplesPerChannel{};
  std::int32_t HarmonizedSamplesPerChannel = 0;
};

class TDXMeasureLink;

// Event types; the link is passed as the first argument.
using TDXNotifyData = std::function<void(TDXMeasureLink* link, TDXDescArraySingle& data)>;
using TDXNotifyState = std::function<void(TDXMeasureLink* link, TDXMeasureSourceState state)>;
using TDXNotifyEvent = std::function<void(TDXMeasureLink* Sender)>;

class TDXMeasureSource {
 public:
  TDXMeasureSource() = default;
  // Detaches every attached link (its source becomes none; nothing is fired).
  virtual ~TDXMeasureSource();
  TDXMeasureSource(const TDXMeasureSource&) = delete;
  TDXMeasureSource& operator=(const TDXMeasureSource&) = delete;

  // Appends the link with a False harmonize flag, makes this its source and calls its
  // UpdateSettings.
  virtual void AddMeasureLink(TDXMeasureLink* measurelink);
  // Detaches the link; when it was in the list its entry and flag go and its UpdateSettings is
  // called (which fires nothing, the link having no source).
  virtual void RemoveMeasureLink(TDXMeasureLink* measurelink);
  // Sets the link's flag when the link is attached.
  virtual void SetHarmonizeData(TDXMeasureLink* link, bool harmonize);
  // The link's flag; False for a link that is not attached.
  virtual bool GetHarmonizeData(const TDXMeasureLink* link) const;
  virtual void GetSettings(TDXMeasureSourceSettings& settings) {}
  virtual void RequestData() {}

  const TDXMeasureSourceCapabilities& Capabilities() const { return FCapabilities; }
  TDXMeasureSourceState MeasureSourceState() const { return FMeasureSourceState; }
  const std::vector<TDXMeasureLink*>& MeasureLinks() const { return FMeasureLinks; }

 protected:
  // For sources: tell every link, in list order, that the settings changed.
  void UpdateLinksSettings();
  // For sources: store the state and tell every link.
  void SetMeasureSourceState(TDXMeasureSourceState state);

  TDXMeasureSourceCapabilities FCapabilities;
  std::vector<bool> FHarmonize;                // one flag per attached link, same order
  std::vector<TDXMeasureLink*> FMeasureLinks;  // not owned
  TDXMeasureSourceState FMeasureSourceState = TDXMeasureSourceState::mssStop;

 private:
  friend class TDXMeasureLink;
  std::ptrdiff_t LinkIndex(const TDXMeasureLink* link) const;
  // Drops the link's entry and flag and clears its source without calling the link: the
  // detach of a link that is being destroyed.
  void ForgetMeasureLink(TDXMeasureLink* link);
};

// A measure source that takes its data from another measure source.
class TDXMLSBase : public TDXMeasureSource {
 public:
  virtual TDXMeasureSource* GetMeasureSource() const = 0;
  virtual void SetMeasureSource(TDXMeasureSource* Value) = 0;
};

class TDXMeasureLink {
 public:
  // Owner: the object that owns the link (compared with chained sources by the cycle check).
  explicit TDXMeasureLink(const void* Owner = nullptr) : FOwner(Owner) {}
  virtual ~TDXMeasureLink();
  TDXMeasureLink(const TDXMeasureLink&) = delete;
  TDXMeasureLink& operator=(const TDXMeasureLink&) = delete;

  TDXMeasureSource* MeasureSource() const { return FMeasureSource; }
  // Moves the link to Value (none when null). A link whose owner is the source at the end of
  // Value's chain of chained sources stays detached, so that no source feeds itself.
  void SetMeasureSource(TDXMeasureSource* Value);
  const void* Owner() const { return FOwner; }
  void SetOwner(const void* NewValue) { FOwner = NewValue; }
  // False without a source; else asks the source to set the flag and tells whether it now holds.
  bool SetHarmonize(bool NewValue);

  // Fire their events when assigned and the link has a source.
  void NewData(TDXDescArraySingle& data);
  virtual void UpdateSettings();
  void StateNotify(TDXMeasureSourceState state);

  TDXNotifyEvent OnUpdatedSettings;
  TDXNotifyState OnChangedState;
  TDXNotifyData OnNewData;

 private:
  friend class TDXMeasureSource;
  TDXMeasureSource* FMeasureSource = nullptr;
  const void* FOwner = nullptr;
};
