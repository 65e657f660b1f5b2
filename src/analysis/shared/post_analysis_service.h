#pragma once
// The post-analysis loop as the acquisition sees it: a service, installed by the program, that
// reads a post-analysis project and makes the runner of a series. Every stored data file of a
// series is handed to that runner, which analyses the files one after the other, in order, while
// the next test runs; it ends after the last file of the series.
#include <functional>
#include <memory>
#include <string>

#include "types/post_analysis_options.h"

// The runner of one series.
class TPostAnalysisSeries {
 public:
  virtual ~TPostAnalysisSeries() = default;
  // Hands over a stored data file (full name); with Last the series ends after it.
  virtual void AddFile(const std::string& DataFileName, bool Last) = 0;
  // The series ends without a last file: the files handed over are still analysed, then the
  // runner ends.
  virtual void EndSeries() = 0;
};

struct TPostAnalysisService {
  // Reads the steps of a post-analysis project in its binary form; false when the file is not
  // a valid post-analysis project (or cannot be read).
  std::function<bool(const std::string& Project, TDynamicVectorDataAcqPostAnalysisOptions& Steps)>
      ReadProject;
  // Makes and starts the runner of a series with its own copy of the steps. Log receives every
  // line of the runner's log (each step's outcome), on the runner's thread.
  std::function<std::shared_ptr<TPostAnalysisSeries>(
      const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
      std::function<void(const std::string&)> Log)>
      CreateRunner;
  explicit operator bool() const { return ReadProject && CreateRunner; }
};

// Installed by the program once the post-analysis component is part of it; empty until then.
TPostAnalysisService& PostAnalysisServiceHook();
