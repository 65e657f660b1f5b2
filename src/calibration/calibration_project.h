#pragma once
// The project of the Wave Gauge Calibration window: source and board choice, data files with
// their per-file inputs, positions and times, the measured means and variances of every
// position, the result rows' sources and the report texts. The binary form is written and read;
// the older text form (one value a line) is read, with the version gates of fields added over
// time.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/project_stream.h"
#include "types/user_prompt.h"

inline constexpr const char* kWaveGaugeCalibrationProjectType = "Wave Gauge Calibration";

struct TWaveGaugeCalibrationProject {
  std::string StoredProjectFileName;  // the project's name when it was saved (2.67 on)
  std::int32_t Source = 0;            // 0 data file, 1 Data Translation, 2 National Instruments
  std::int32_t NoDataFiles = 0;
  TDynamicVectorString DataFileNames;  // NoDataFiles names (rebased when read)
  TDynamicVectorString BoardItems;
  std::int32_t BoardIndex = -1;
  TDynamicVectorString InputTypeItems;
  std::int32_t InputTypeIndex = -1;
  std::string EditDataFiles, EditNoHeadlines, EditSampleFreq;
  std::string EditGaugeChannelNo = "All", EditNoPoints = "2", EditPolyOrder = "1";
  bool HasPositionEdits = true;  // channels, points and order are stored (after 3.834)
  std::vector<std::string> TimeStartTexts, TimeEndTexts, PositionTexts;  // per position
  TDynamicVectorDataFileTestParameters FilesTestParameters;
  TDynamicVectorInteger HeadLineNo;
  TDynamicVector SampleFreq;
  TDynamicMatrixInteger GaugeChannelNo;
  TDynamicMatrix PosTimeStart, PosTimeEnd;  // [position][file]
  // Referenced single-ended, non-referenced single-ended, differential, pseudo-differential.
  std::array<std::int32_t, 4> NoInputChannels{};
  std::int32_t NumberOfChannels = 0;
  bool HasResults = true;  // the fields from the warning levels on are stored (after 3.834)
  TDynamicVectorInteger Reliabillity;
  TDynamicMatrix MeanPos, VarPos;
  TDynamicVectorString FileNameVector;
  TDynamicVectorInteger ChannelNoVec;
  bool OutputVisible = false;
  std::string DescriptionProjectTitle, DescriptionDrawnBy, DescriptionTestDescription;
};

// The items after the header, as written.
void WriteWaveGaugeCalibrationContent(TMyFileStream& s, const TWaveGaugeCalibrationProject& P);

// Saves the binary form through a temporary file (the older-version question first). False when
// the user declined; I/O failures raise.
bool SaveWaveGaugeCalibrationProject(const std::filesystem::path& FileName, std::int32_t Format,
                                     const TWaveGaugeCalibrationProject& P,
                                     TProjectFileState& State, TUserPrompt& Prompt);

// The data file a stored name stands for now (a project moved to another folder).
using TRebaseFileName =
    std::function<std::string(const std::string& StoredProject, const std::string& Name)>;

// Opens either form (Format 0 binary, else text); errors are answered as every project reader
// does (a newer file: keep what was read?).
TOpenProjectResult OpenWaveGaugeCalibrationProject(const std::filesystem::path& FileName,
                                                   std::int32_t Format,
                                                   TWaveGaugeCalibrationProject& P,
                                                   TProjectFileState& State, TUserPrompt& Prompt,
                                                   const TRebaseFileName& Rebase = {});
TOpenProjectResult OpenWaveGaugeCalibrationProjectBytes(
    const std::string& Bytes, std::int32_t Format, TWaveGaugeCalibrationProject& P,
    TProjectFileState& State, TUserPrompt& Prompt, const TRebaseFileName& Rebase = {});
