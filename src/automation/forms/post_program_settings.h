#pragma once
// The remembered answers of the post-analysis program question, in the program's settings file
// (group "PostAnalysisPrograms", one value per approved project fingerprint).
#include "automation/post_programs.h"

class TSettingsPostProgramApprovals : public TPostProgramApprovals {
 public:
  bool IsApproved(const std::string& Fingerprint) override;
  void Approve(const std::string& Fingerprint) override;
  std::string StoreFile() override;
  // Why the last Approve could not store its answer (the settings file and its error), taken
  // once; empty when it was stored.
  std::string TakeFailure();

 private:
  std::string failure_;
};

// What the user is told when a confirmation could not be remembered (Why as above).
std::string PostProgramsNotRememberedText(const std::string& Why);

// The program's settings file (where the answers are kept too); empty when it has no file.
std::string ProgramSettingsFileName();

// The store that the window and the acquisition share.
TPostProgramApprovals& PostProgramApprovals();

// The question of ConfirmPostPrograms asked with the program's message boxes and answered from
// the settings: what the acquisition window calls when a post-analysis project is chosen for a
// series, before handing the permit to its runner (TPostProcessDataAcquisition::AllowPrograms).
// A Yes that cannot be remembered is told, with the reason.
TPostProgramPermit ConfirmPostProgramsWithUser(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps);
