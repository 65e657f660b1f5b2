#pragma once
// The remembered answers of the post-analysis program question, in the program's settings file
// (group "PostAnalysisPrograms", one value per approved project fingerprint).
#include "automation/post_programs.h"

class TSettingsPostProgramApprovals : public TPostProgramApprovals {
 public:
  bool IsApproved(const std::string& Fingerprint) override;
  void Approve(const std::string& Fingerprint) override;
  std::string StoreFile() override;
};

// The program's settings file (where the answers are kept too); empty when it has no file.
std::string ProgramSettingsFileName();

// The store that the window and the acquisition share.
TPostProgramApprovals& PostProgramApprovals();

// The question of ConfirmPostPrograms asked with the program's message boxes and answered from
// the settings: what the acquisition window calls when a post-analysis project is chosen for a
// series, before handing the permit to its runner (TPostProcessDataAcquisition::AllowPrograms).
TPostProgramPermit ConfirmPostProgramsWithUser(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps);
