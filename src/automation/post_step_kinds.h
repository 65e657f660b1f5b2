#pragma once
// The table of post-analysis step kinds. A kind stands for one or more MGPType codes and says
// what a step of that kind does (analysis/shared/post_step_protocol.h): the step project it
// takes, how it reads the project's one input record, which worker it runs, what it exports and
// which report it asks for. The runner (post_runner.h) knows only the table: it resolves the
// step's input, opens and checks the step project, hands the step to its kind and records the
// outcome.
//
// Every component provides its kinds, each built from a worker call (ElevationStepKind,
// FilteringStepKind ...): the program registers them with its components' workers (app), tests
// with stub workers. The external program is the one kind every table holds from the start, since
// it calls no component.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/shared/post_step_protocol.h"
#include "automation/post_programs.h"
#include "types/post_analysis_options.h"

// Starts the checked program of Launch by its real file with its arguments, detached (the run
// does not wait); false when it could not be started, with the reason in Error (may be null)
// when the starter tells one. A starter that tells only whether it started is taken too.
template <class F>
concept PostStarterWithReason =
    std::is_invocable_r_v<bool, F&, const TPostProgramLaunch&, std::string*>;
template <class F>
concept PostStarterWithoutReason =
    !PostStarterWithReason<F> && std::is_invocable_r_v<bool, F&, const TPostProgramLaunch&>;

class TPostProgramStarter {
 public:
  TPostProgramStarter() = default;
  TPostProgramStarter(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  template <PostStarterWithReason F>
  TPostProgramStarter(F Start) : start_(std::move(Start)) {}  // NOLINT(google-explicit-constructor)
  template <PostStarterWithoutReason F>
  TPostProgramStarter(F Start)  // NOLINT(google-explicit-constructor)
      : start_([start = std::move(Start)](const TPostProgramLaunch& Launch, std::string*) mutable {
          return start(Launch);
        }) {}
  explicit operator bool() const { return static_cast<bool>(start_); }
  bool operator()(const TPostProgramLaunch& Launch, std::string* Error = nullptr) const {
    return start_ && start_(Launch, Error);
  }

 private:
  std::function<bool(const TPostProgramLaunch&, std::string*)> start_;
};

// ExeArguments as a list: blanks separate arguments, double quotes group blanks into one
// argument (a doubled quote inside quotes is a quote), as a command line is split without a
// shell. Then every "[FILENAME]" of each argument is replaced by InputFile; a file name that
// begins with "-" is put in as "./name", so that it never reads as an option of the program.
std::vector<std::string> PostProgramArguments(const std::string& ExeArguments,
                                              const std::string& InputFile);

class TPostStepKinds {
 public:
  // A table of the external program alone.
  TPostStepKinds();
  // Adds a kind; it replaces the kind that stood for any of its codes.
  void Add(TPostStepKind Kind);
  const TPostStepKind* Find(std::int32_t MGPType) const;
  // Whether a project of this type carries a data type after its header.
  bool HasDataType(const std::string& ProjectType) const;
  // The kind that takes step projects of ProjectType with DataType (ignored for a type without
  // one); null when none does.
  const TPostStepKind* FindProject(const std::string& ProjectType, std::int32_t DataType) const;

 private:
  std::vector<TPostStepKind> kinds_;
};

// The step table the program installed (InstallPostStepKinds), which the Post Analyses window
// checks step projects against; until one is installed, the table of the external program alone.
const TPostStepKinds& InstalledPostStepKinds();
// Kinds must outlive every use of the table.
void InstallPostStepKinds(const TPostStepKinds& Kinds);
