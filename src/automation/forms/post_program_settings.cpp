/*
 * Asks the user to confirm the programs of a post-analysis project and keeps the answer in the
 * settings. One static store serves the whole program, so a Yes given in a window also counts when
 * the acquisition asks the store. A failed save does not travel back through the permit: the store
 * holds its reason until it is taken.
 */
#include "automation/forms/post_program_settings.h"

#include <QFile>
#include <QSettings>
#include <utility>

#include "datafiles/forms/data_file_host.h"
#include "ui/forms/ui_prompt.h"

namespace {
constexpr const char* kGroup = "PostAnalysisPrograms";
}

bool TSettingsPostProgramApprovals::IsApproved(const std::string& Fingerprint) {
  return HostSettingsApproved(kGroup, Fingerprint);
}

void TSettingsPostProgramApprovals::Approve(const std::string& Fingerprint) {
  // A later success overwrites the reason of an earlier failure, so the field describes the last
  // Approve alone.
  failure_ = HostSettingsApprove(kGroup, Fingerprint);
}

// The exchange leaves the field empty, so a second call returns "" and the same failure is not
// told twice.
std::string TSettingsPostProgramApprovals::TakeFailure() { return std::exchange(failure_, {}); }

std::string PostProgramsNotRememberedText(const std::string& Why) {
  return "Your confirmation of this post-analysis project could not be remembered: " + Why +
         ".\r\rIt holds for this use of the project; the next time the project is opened or "
         "chosen the question comes again, and the console mode does not start its programs "
         "or write its confirmed exports unless it is started with " +
         std::string(kAllowProgramsOption) + ".";
}

std::string TSettingsPostProgramApprovals::StoreFile() { return ProgramSettingsFileName(); }

std::string ProgramSettingsFileName() {
  auto s = HostOpenSettings();
  return s ? QFile::encodeName(s->fileName()).toStdString() : std::string();
}

namespace {
TSettingsPostProgramApprovals& SettingsApprovals() {
  static TSettingsPostProgramApprovals store;
  return store;
}
}  // namespace

TPostProgramApprovals& PostProgramApprovals() { return SettingsApprovals(); }

TPostProgramPermit ConfirmPostProgramsWithUser(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps) {
  TSettingsPostProgramApprovals& store = SettingsApprovals();
  // Drops a reason left by an Approve made elsewhere through the shared store; otherwise the
  // warning below could concern another project.
  store.TakeFailure();
  TPostProgramPermit permit = ConfirmPostPrograms(Steps, UiPrompt(), store);
  if (const std::string why = store.TakeFailure(); !why.empty())
    UiPrompt().Tell(PostProgramsNotRememberedText(why), TPromptKind::Warning);
  return permit;
}
