#pragma once
// What the memory soaks of a continuous series share: a line of /proc/self/status, a pacing
// clock that runs faster than real time, a prompt that answers every question, a folder of the
// run's own, the services and configuration of a continuous series on the demo board and a
// least-squares line.
#include <malloc.h>
#include <stdlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "acquisition/acquisition_run.h"
#include "acquisition/high_performance_counter.h"
#include "types/sampled_channels.h"
#include "types/user_prompt.h"

// One command-line option of a soak: a flag (bool, no value) or a value read into its target.
struct TSoakOption {
  const char* Name;
  std::variant<bool*, int*, double*, std::string*> Target;
};

// Reads argv into the targets of Options; false at an unknown option or a value missing.
inline bool ParseSoakOptions(int argc, char** argv, std::initializer_list<TSoakOption> Options) {
  for (int i = 1; i < argc; ++i) {
    const TSoakOption* found = nullptr;
    for (const TSoakOption& o : Options)
      if (std::strcmp(argv[i], o.Name) == 0) found = &o;
    if (found == nullptr) return false;
    if (bool* const* flag = std::get_if<bool*>(&found->Target)) {
      **flag = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (int* const* n = std::get_if<int*>(&found->Target)) **n = std::atoi(v);
    if (double* const* x = std::get_if<double*>(&found->Target)) **x = std::atof(v);
    if (std::string* const* t = std::get_if<std::string*>(&found->Target)) **t = v;
  }
  return true;
}

// The figure in kB of a line of /proc/self/status ("RssAnon:"); -1 when there is none.
inline long ProcStatusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(f, line))
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
  return -1;
}

// The heaps (arenas) of the allocator: the count of "<heap nr=" in malloc_info's report; -1 when
// it cannot be had. Each thread allocates from one of them; one made during a series keeps the
// pages it has touched resident, as malloc_trim gives back only the free pages inside the heaps
// and the top of the main one.
inline int HeapArenas() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  if (!f) return -1;
  const bool ok = malloc_info(0, f) == 0;
  std::fclose(f);
  int n = 0;
  for (const char* p = text; ok && p && (p = std::strstr(p, "<heap nr=")) != nullptr; ++p) ++n;
  std::free(text);
  return ok ? n : -1;
}

// The steady clock in nanoseconds, declared to count Pace times slower: a second of its
// counts passes in 1/Pace s.
class TFastPacingClock : public TPacingClock {
 public:
  explicit TFastPacingClock(double Pace) : pace_(Pace) {}
  std::int64_t Frequency() const override { return static_cast<std::int64_t>(1e9 / pace_); }
  std::int64_t Counter() override { return steady_.Counter(); }
  void SleepUntil(std::int64_t Target) override { steady_.SleepUntil(Target); }

 private:
  double pace_;
  TSteadyPacingClock steady_;
};

// Answers every question Yes and keeps only the count and the last text (a list of every
// message would itself grow with the series).
struct TQuietPrompt : TUserPrompt {
  std::size_t Count = 0;
  std::string Last;
  TPromptAnswer Ask(const std::string& m, TPromptKind, TPromptButtons) override {
    ++Count;
    Last = m;
    return TPromptAnswer::Yes;
  }
};

// Channels of the demo board, in turn its wave, sine, constant and noise inputs.
inline std::vector<TChannelsElement> SoakChannels(int Count) {
  std::vector<TChannelsElement> channels;
  for (int c = 0; c < Count; ++c) {
    TChannelsElement e;
    e.Name = "Gauge " + std::to_string(c + 1);
    e.InterfacePoint = c % 4;
    e.Gain = 1.0;
    e.CalibFunction = "X";
    channels.push_back(e);
  }
  return channels;
}

// The folder of a run: the one given, or a new temporary folder named Prefix-XXXXXX that is
// removed with everything in it when the object goes (Remove: at once).
class TSoakFolder {
 public:
  TSoakFolder(std::string Given, const char* Prefix) : path_(std::move(Given)) {
    if (!path_.empty()) return;
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(Prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = own_ = pattern;
  }
  ~TSoakFolder() { Remove(); }
  TSoakFolder(const TSoakFolder&) = delete;
  TSoakFolder& operator=(const TSoakFolder&) = delete;
  // Empty when no folder could be made.
  const std::filesystem::path& Path() const { return path_; }
  void Remove() {
    std::error_code ec;
    if (!own_.empty()) std::filesystem::remove_all(own_, ec);
    own_.clear();
  }

 private:
  std::filesystem::path path_, own_;
};

// The services of a run without a window: the prompt, the post analyses, no inhibitor of sleep,
// and with Pace > 0 a pacing clock Pace times faster than real time.
inline TAcquisitionServices SoakServices(TUserPrompt& Prompt, TPostAnalysisService PostAnalyses,
                                         double Pace) {
  TAcquisitionServices sv;
  sv.Prompt = &Prompt;
  sv.PostAnalyses = std::move(PostAnalyses);
  sv.KeepAwake = [] { return std::shared_ptr<void>(std::make_shared<int>(0)); };
  if (Pace > 0) sv.PacingClock = std::make_shared<TFastPacingClock>(Pace);
  return sv;
}

// A continuous series on the demo board split without a stop into ASCII files (no header, no
// time column) in Folder, with the post-analysis project Project; the high-performance counter
// paces it when Pace > 0, else the multimedia timer. The board's input range is -Range..Range.
struct TSoakSeries {
  double Rate = 1000.0;
  double Split = 5.0;
  int Channels = 8;
  bool Zip = false;
  double Pace = 0;
  double Range = 10.0;
  std::string Folder, Log, Project;
};
inline TAcquisitionRunConfig SoakRunConfig(const TSoakSeries& S) {
  TAcquisitionRunConfig cfg;
  cfg.DAQManufacturer = 0;
  cfg.TriggerMode = "Software";
  cfg.SoftwareTrigger = S.Pace > 0 ? "HPCounter" : "MMTimer";
  cfg.Mode = 2;
  cfg.SampleFreq = S.Rate;
  cfg.SampleDuration = S.Split;
  cfg.NumberOfChannels = S.Channels;
  cfg.AfterTestPause = 0.0;
  cfg.DataFileFormat = 0;
  cfg.DataFile = S.Folder;
  cfg.ShowWarningOnFileOverWrite = false;
  cfg.ZipCompressFiles = S.Zip;
  cfg.ASCIIStoreHeader = false;
  cfg.ASCIIStoreTimeAsFirstColumn = false;
  cfg.LogFileName = S.Log;
  cfg.PostAnalysesProject = S.Project;
  cfg.DemoBoards[0].AnalogInputCapabilities[0].LowerRange = -S.Range;
  cfg.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = S.Range;
  cfg.Channels = SoakChannels(S.Channels);
  return cfg;
}

// Least-squares slope and intercept of y over x, the residuals' standard deviation and the
// slope's standard error.
struct TSoakFit {
  double Slope = 0, Intercept = 0, Sd = 0, SlopeError = 0;
};
inline TSoakFit SoakFit(const std::vector<double>& x, const std::vector<double>& y) {
  TSoakFit f;
  const double n = static_cast<double>(x.size());
  if (x.size() < 2) return f;
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
  mx /= n, my /= n;
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
  }
  f.Slope = sxx > 0 ? sxy / sxx : 0;
  f.Intercept = my - f.Slope * mx;
  double ss = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double r = y[i] - (f.Intercept + f.Slope * x[i]);
    ss += r * r;
  }
  f.Sd = x.size() > 2 ? std::sqrt(ss / (n - 2)) : 0;
  f.SlopeError = sxx > 0 ? f.Sd / std::sqrt(sxx) : 0;
  return f;
}
