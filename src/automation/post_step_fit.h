#pragma once
// Whether the step projects of a post-analysis project fit a data file. A step takes every
// setting from its step project, so a project made on a 1 kHz ASCII file analyses a 10 kHz or a
// KVX file with the wrong rate, columns or reader. Each step's stored file (format, channel
// count, sample frequency, time column; what its kind can tell, TPostStepKind::StoredFile) is
// compared with the data file, or with the test an acquisition is about to sample; a step that
// does not fit fails with a text that names it and the difference, and is not run.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/shared/post_data_file_layout.h"
#include "automation/post_step_kinds.h"
#include "types/errors.h"
#include "types/project_stream.h"

// Step projects of this version and older are not read.
inline constexpr double kOldestStepProjectVersion = 3.2;

// The bytes of a step project. Only a regular file is read, and no more than its size (a FIFO
// or a device is refused). Raises EFileIOError.
std::string ReadStepProjectFile(const std::string& Name);

// "Step 2 (Filtering)": the step's title in texts of the run.
std::string PostStepTitle(std::size_t Index, const TPostStepKind* Kind);

// A step project as its step reads it: the stream stands after the header and, for a type with
// one, the data type, where the kind's input records begin.
struct TOpenedStepProject {
  std::unique_ptr<TMyFileStream> Stream;
  TProjectHeader Header;
  std::int32_t DataType = -1;  // "Time Series Analysis" only
};

// A step project with which its step cannot run; the text names the step and why.
class EStepProjectCannotRun : public EMarelogError {
 public:
  using EMarelogError::EMarelogError;
};

// Opens the step project of Step, titled Title, as its run and the series start read it: the
// file (ReadStepProjectFile), its header and data type, its version (3.2 or older is not run) and,
// for a Kind with a project type, that type and data type. Kind null: a kind this version does
// not know; its project is opened and read up to the header. Raises EStepProjectCannotRun; a
// project of another type or data type is named as the project of the kind that takes it.
TOpenedStepProject OpenStepProject(const TDataAcqPostAnalysisOptions& Step,
                                   const TPostStepKind* Kind, const TPostStepKinds& Kinds,
                                   const std::string& Title);

// The text of a step whose project's settings (its input records) cannot be read; Why is the
// reader's error.
std::string PostStepSettingsUnreadableText(const std::string& Title, const std::string& Why);

// The stored file of a step project, read from the stream that stands after the project's
// header and, for a type with one, its data type; the stream is put back where it stood.
// Nothing when the kind tells none or the records cannot be read (the run reports that).
std::optional<TPostDataFileLayout> StoredFileOfStepProject(const TPostStepKind& Kind,
                                                           TMyFileStream& Stream, double Version,
                                                           std::int32_t DataType);

// The text of a step whose project does not fit the data file. It tells no outcome: the series
// start refuses with it before any step ran, the run of a file adds that the step was not run.
std::string PostStepMismatchText(const std::string& Title, const std::string& Project,
                                 const std::string& Difference);

// The layout of a data file as its header tells it; nothing when it cannot be read or is of no
// known kind.
std::optional<TPostDataFileLayout> DataFileLayoutOfFile(const std::string& FileName);

struct TPostStepMismatch {
  std::size_t Index = 0;  // from 0
  std::string Text;       // PostStepMismatchText
};

// Every step that cannot run on any file of a series, read as its run will read it: its project
// cannot be opened or read (missing, not a regular file, truncated, not a project at all), is
// too old or of another type or data type than its kind takes (OpenStepProject), its settings
// cannot be read, or it holds no usable run: not the record of exactly one analysed file (saved
// before its analysis was run, or changed after its last run), or a Filtering or Pressure to
// Elevation record with Store Data off while a later step takes its output. Each text names the
// step and its project and says why. Steps of a kind this version does not know are left to the
// run, which reports them.
std::vector<TPostStepMismatch> PostStepsThatCannotRun(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, const TPostStepKinds& Kinds);

// Every step that takes the data file itself (InputFileIndex 0) and whose project was made for
// a file that differs from File. Steps whose project cannot be read (PostStepsThatCannotRun
// names them) or whose kind tells no stored file are not compared.
std::vector<TPostStepMismatch> PostStepsNotFitting(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, const TPostStepKinds& Kinds,
    const TPostDataFileLayout& File);
