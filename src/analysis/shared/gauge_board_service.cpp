/*
 * Holds the single service object, created on first use and shared by reference.
 */
#include "analysis/shared/gauge_board_service.h"

TGaugeBoardService& GaugeBoardServiceHook() {
  static TGaugeBoardService service;
  return service;
}
