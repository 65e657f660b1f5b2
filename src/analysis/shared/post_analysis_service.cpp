#include "analysis/shared/post_analysis_service.h"

TPostAnalysisService& PostAnalysisServiceHook() {
  static TPostAnalysisService service;
  return service;
}
