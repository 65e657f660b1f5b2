#pragma once
// The external programs of a post-analysis project are run unattended on every data file, so a
// project received from someone else must not start anything on its own: the user is asked once
// for the project's content (its programs listed with the absolute paths and arguments that will
// be started), and the answer is remembered under a fingerprint of that content. The runner
// starts only the programs of a permit, by their resolved absolute path, with an argument
// vector (never a shell).
//
// Who asks: the Post Analyses window when it opens a project, the acquisition when a project
// is chosen for a series (ConfirmPostPrograms, then TPostProcessDataAcquisition::AllowPrograms).
// The console mode asks nobody: it runs the programs of a content confirmed there before, or
// all of them when its command line says so (CommandLinePostProgramPermit).
#include <cstdint>
#include <string>
#include <vector>

#include "types/post_analysis_options.h"
#include "types/user_prompt.h"

// One external-program step as it would be started.
struct TPostProgramCall {
  std::int32_t Step = 0;        // 1-based
  std::string Program;          // MGPFileName as stored
  std::string ExeArguments;     // as stored
  std::string ResolvedProgram;  // the absolute file that is started; empty when none is found
  std::vector<std::string> Arguments;  // the argument vector, "[FILENAME]" still in place
};

// What may run: the programs of one project content, as resolved when it was confirmed.
struct TPostProgramPermit {
  bool Confirmed = false;
  std::string Fingerprint;
  std::vector<TPostProgramCall> Calls;
  // How the user permits the programs, for the message of a step that was not started (empty:
  // the question of the window).
  std::string HowToPermit;
  // The confirmed call of step i (0-based) when the step still names the same program and
  // arguments, else null.
  const TPostProgramCall* Find(std::size_t i, const TDataAcqPostAnalysisOptions& step) const;
};

// The remembered answers (the program's settings; tests hold them in memory).
class TPostProgramApprovals {
 public:
  virtual ~TPostProgramApprovals() = default;
  virtual bool IsApproved(const std::string& Fingerprint) = 0;
  virtual void Approve(const std::string& Fingerprint) = 0;
};

class TMemoryPostProgramApprovals : public TPostProgramApprovals {
 public:
  std::vector<std::string> Approved;
  bool IsApproved(const std::string& Fingerprint) override;
  void Approve(const std::string& Fingerprint) override;
};

// The absolute file a program name stands for: an absolute name as it is (normalised), a
// relative name with a folder against the current folder, a bare name looked up in the folders
// of Path (absolute entries only; the current folder is never searched) as the first regular,
// executable file. Empty when a bare name is found nowhere.
std::string ResolvePostProgram(const std::string& Program, const std::string& Path);
// The same with the process's PATH.
std::string ResolvePostProgram(const std::string& Program);

// The program steps of a project with their resolved files and argument vectors.
std::vector<TPostProgramCall> PostProgramCalls(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps);

// The fingerprint of a project's content together with the files its programs resolve to: a
// change of any step, or a program name that now resolves elsewhere, asks again.
std::string PostProgramsFingerprint(const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                                    const std::vector<TPostProgramCall>& Calls);

// The question that lists the programs.
std::string PostProgramsQuestion(const std::vector<TPostProgramCall>& Calls);

// Asks once per content. A project without programs, or one whose content was approved before,
// is confirmed without a question; a Yes is remembered, a No is not (the next choice asks
// again) and leaves the permit unconfirmed. Programs that resolve to nothing are listed as not
// found and are not part of a confirmed permit.
TPostProgramPermit ConfirmPostPrograms(const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                                       TUserPrompt& Prompt, TPostProgramApprovals& Approvals);

// Every program that resolves, without a question.
TPostProgramPermit PermitPostPrograms(const TDynamicVectorDataAcqPostAnalysisOptions& Steps);

// The command-line option that lets the console mode start a project's programs unasked.
inline constexpr const char* kAllowProgramsOption = "--allow-programs";

// The permit of the console mode: with AllowAll (the command line's option) every program that
// resolves; else the programs of a content that was confirmed in the window or for an
// acquisition (Approvals, may be null), and none otherwise: those steps then fail, saying how
// to permit them.
TPostProgramPermit CommandLinePostProgramPermit(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, bool AllowAll,
    TPostProgramApprovals* Approvals);
