#include "ui/forms/help_host.h"

THelpHook& HelpHook() {
  static THelpHook hook;
  return hook;
}

bool ShowHelp(QWidget* Caller, const std::string& Page) {
  if (!HelpHook()) return false;
  HelpHook()(Caller, Page);
  return true;
}
