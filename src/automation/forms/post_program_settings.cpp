#include "automation/forms/post_program_settings.h"

#include <QFile>
#include <QSettings>

#include "datafiles/forms/data_file_host.h"
#include "ui/forms/ui_prompt.h"

namespace {
constexpr const char* kGroup = "PostAnalysisPrograms";
}

bool TSettingsPostProgramApprovals::IsApproved(const std::string& Fingerprint) {
  return HostSettingsApproved(kGroup, Fingerprint);
}

void TSettingsPostProgramApprovals::Approve(const std::string& Fingerprint) {
  HostSettingsApprove(kGroup, Fingerprint);
}

std::string TSettingsPostProgramApprovals::StoreFile() { return ProgramSettingsFileName(); }

std::string ProgramSettingsFileName() {
  auto s = HostOpenSettings();
  return s ? QFile::encodeName(s->fileName()).toStdString() : std::string();
}

TPostProgramApprovals& PostProgramApprovals() {
  static TSettingsPostProgramApprovals store;
  return store;
}

TPostProgramPermit ConfirmPostProgramsWithUser(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps) {
  return ConfirmPostPrograms(Steps, UiPrompt(), PostProgramApprovals());
}
