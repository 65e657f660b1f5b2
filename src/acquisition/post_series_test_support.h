#pragma once
// A post-analysis service for tests of the acquisition run: every project reads as one step, and
// the runner of each series records the files it is handed.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/shared/post_analysis_service.h"

namespace marelog::testing {

// A runner that records what it is handed.
struct TRecordingSeries : TPostAnalysisSeries {
  std::vector<std::pair<std::string, bool>> files;  // the file and its Last mark
  std::vector<bool> present;  // per file handed with AddFileThen: it was on disk when handed
  int ends = 0;
  std::vector<std::string> projects;    // what ProtectProject was given
  std::vector<std::string> logs;        // what ProtectLog was given
  std::vector<std::string> protected_;  // the data files ProtectDataFiles was given, in order
  std::vector<std::size_t> handedAt;    // per file handed: protected_.size() at that time
  void AddFile(const std::string& f, bool last) override {
    files.emplace_back(f, last);
    handedAt.push_back(protected_.size());
  }
  void ProtectProject(const std::string& p) override { projects.push_back(p); }
  void ProtectLog(const std::string& l) override { logs.push_back(l); }
  void ProtectDataFiles(const std::vector<std::string>& names) override {
    protected_.insert(protected_.end(), names.begin(), names.end());
  }
  // Whether handed file i was protected before it was handed.
  bool ProtectedBeforeHanded(std::size_t i) const {
    return i < files.size() &&
           std::find(
               protected_.begin(), protected_.begin() + static_cast<std::ptrdiff_t>(handedAt[i]),
               files[i].first) != protected_.begin() + static_cast<std::ptrdiff_t>(handedAt[i]);
  }
  // Handed a file whose analysis must end before its data files go: its analysis ends at once.
  void AddFileThen(const std::string& f, bool last, std::function<std::string()> after) override {
    std::error_code ec;
    present.push_back(std::filesystem::is_regular_file(f, ec));
    AddFile(f, last);
    if (after) after();
  }
  void EndSeries() override { ++ends; }
};

struct TRecordingPostAnalyses {
  std::vector<std::shared_ptr<TRecordingSeries>> series;

  TPostAnalysisService Service() {
    TPostAnalysisService s;
    s.ReadProject = [](const std::string&, TDynamicVectorDataAcqPostAnalysisOptions& steps) {
      steps.assign(1, TDataAcqPostAnalysisOptions{});
      return true;
    };
    s.CreateRunner = [this](const TDynamicVectorDataAcqPostAnalysisOptions&,
                            std::function<void(const std::string&)>) {
      series.push_back(std::make_shared<TRecordingSeries>());
      return series.back();
    };
    return s;
  }
  // The files handed to the runners of all series.
  std::size_t Handed() const {
    std::size_t n = 0;
    for (const auto& s : series) n += s->files.size();
    return n;
  }
  // The latest series has ended: its last file came marked as the last, or it was ended.
  bool SeriesEnded() const {
    if (series.empty()) return false;
    const TRecordingSeries& s = *series.back();
    return s.ends > 0 || (!s.files.empty() && s.files.back().second);
  }
};

}  // namespace marelog::testing
