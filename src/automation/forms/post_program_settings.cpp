#include "automation/forms/post_program_settings.h"

#include <QFile>
#include <QSettings>

#include "datafiles/forms/data_file_host.h"
#include "ui/forms/ui_prompt.h"

namespace {
constexpr const char* kGroup = "PostAnalysisPrograms";
}

bool TSettingsPostProgramApprovals::IsApproved(const std::string& Fingerprint) {
  auto s = HostOpenSettings();
  if (!s) return false;
  s->beginGroup(kGroup);
  return s->value(QString::fromStdString(Fingerprint), false).toBool();
}

void TSettingsPostProgramApprovals::Approve(const std::string& Fingerprint) {
  auto s = HostOpenSettings();
  if (!s) return;
  s->beginGroup(kGroup);
  s->setValue(QString::fromStdString(Fingerprint), true);
  s->endGroup();
  s->sync();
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
