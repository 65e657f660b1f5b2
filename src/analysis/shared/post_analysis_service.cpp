#include "analysis/shared/post_analysis_service.h"

#include <algorithm>

TPostAnalysisService& PostAnalysisServiceHook() {
  static TPostAnalysisService service;
  return service;
}

std::string PostAnalysesEndText(const TPostRunnerProgress& P) {
  auto files = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
  if (!P.Terminated) return "Post analyses finished: " + files(P.Done) + " analysed";
  const std::size_t none = P.Unanalysed - std::min(P.PartlyAnalysed, P.Unanalysed);
  std::string text = "Post analyses stopped: " + files(P.Done - std::min(P.Unanalysed, P.Done)) +
                     " analysed, " + std::to_string(none) + " left unanalysed";
  if (P.PartlyAnalysed > 0) text += ", " + std::to_string(P.PartlyAnalysed) + " partly analysed";
  return text;
}
