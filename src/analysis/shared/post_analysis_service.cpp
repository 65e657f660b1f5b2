/*
 * Holds the one post-analysis service of the program and words a runner's counts for the status
 * and the log. The end text builds on the count text, so both phrase the outcomes alike.
 */
#include "analysis/shared/post_analysis_service.h"

#include <algorithm>

TPostAnalysisService& PostAnalysisServiceHook() {
  static TPostAnalysisService service;
  return service;
}

namespace {
std::string Files(std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }
}  // namespace

std::string PostAnalysesCountText(const TPostRunnerProgress& P) {
  std::string text = Files(P.Analysed()) + " analysed";
  if (P.Failed > 0) text += ", " + std::to_string(P.Failed) + " with failed steps (see the log)";
  if (P.NotHanded > 0) {
    text +=
        ", " + std::to_string(P.NotHanded) + " cut short by a failure, not analysed (see the log)";
  }
  return text;
}

std::string PostAnalysesEndText(const TPostRunnerProgress& P) {
  if (!P.Terminated) return "Post analyses finished: " + PostAnalysesCountText(P);
  // A stop that left every file handed over analysed stopped nothing.
  if (P.Unanalysed == 0) {
    return "Post analyses finished: " + PostAnalysesCountText(P) +
           " (the stop left no file unanalysed)";
  }
  // Partly analysed files are also counted in Unanalysed: 5 unanalysed with 2 partly analysed
  // leaves 3. The min keeps the unsigned difference from wrapping should the partial count be
  // larger.
  const std::size_t none = P.Unanalysed - std::min(P.PartlyAnalysed, P.Unanalysed);
  std::string text = "Post analyses stopped: " + PostAnalysesCountText(P) + ", " +
                     std::to_string(none) + " left unanalysed";
  if (P.PartlyAnalysed > 0) text += ", " + std::to_string(P.PartlyAnalysed) + " partly analysed";
  return text;
}
