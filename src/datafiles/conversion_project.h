#pragma once
// The state of a Data File Conversion window that its project file keeps: the choice of the
// output, the input files and the description of every input (format, header and test values),
// and the reader and writer of its project section in the binary and the text form.
#include <cstdint>
#include <filesystem>
#include <string>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/project_stream.h"
#include "types/text_project.h"
#include "types/user_prompt.h"

inline constexpr const char* kDataFileConversionName = "Data File Conversion";

// Output kinds in the order of the window's output list.
enum class TConversionOutput : std::int32_t {
  Ascii = 0,            // "ASCII"
  CompressedAscii = 1,  // "Compressed ASCII"
  Kvx = 2,              // "KVX Data File (Binaer)"
  CompressedKvx = 3,    // "Compressed KVX Data File"
};

// Versions at which rows of the project appear.
inline constexpr double kConversionTestDescriptionVersion = 3.67;  // rows 13, 14, 16 ... 25
inline constexpr double kConversionGammaDataTypeAfter = 3.8;       // row 15 only above it

struct TDataFileConversionState {
  std::int32_t ParameterToConvertIndex = 0;
  std::int32_t DataFileFormatOutIndex = 0;
  std::string EditDataFilesText;
  std::string EditOutputFolderText;

  std::int32_t NoDataFiles = 0;
  TDynamicVectorString FileNames;  // the input list
  // Per file, NoDataFiles each.
  TDynamicVectorString FormatDataFile;
  TDynamicVectorInteger HeadLineNo;
  TDynamicVectorInteger TotalChanNo;
  TDynamicVectorBoolean FirstColumnTime;
  TDynamicVector SampleFreq;
  ChannelArrayFiles Channel;
  TDynamicVectorInteger Spectrum;
  TDynamicVectorInteger SpreadingDist;
  TDynamicVectorInteger GammaDataType;
  TDynamicVector Gamma;
  TDynamicVector WaveHeight;
  TDynamicVector WavePeriod;
  TDynamicVector Direction;
  TDynamicVector Spreading;
  TDynamicVector WaterDepth;
  TDynamicVector WaterDepthRef;
  TDynamicVector WAF;
  TDynamicVector ModelScale;
  TDynamicVectorString ProjectTitle;
  TDynamicVectorString TestDescription;
  TDynamicVectorString ProjectInfoSampleTime;  // never stored in projects
};

// Sizes every per-file vector to NoDataFiles; entries that were missing get the values before a
// header is read (HeadLineNo 0, SampleFreq 0, Spectrum / SpreadingDist / GammaDataType -1, test
// values 0, ModelScale 1.0, empty texts).
void SizeConversionVectors(TDataFileConversionState& S);
// Gives file i the values before its header is read.
void ResetConversionFile(TDataFileConversionState& S, std::size_t i);

// The description of input i as a file description record (ModelScale as LengthScale).
TDataFileTestParameters ConversionFileParameters(const TDataFileConversionState& S, std::size_t i);
// Stores a file description into input i (GammaDataType given separately).
void SetConversionFileParameters(TDataFileConversionState& S, std::size_t i,
                                 const TDataFileTestParameters& P, std::int32_t GammaDataType);

// The body of the project, rows 1 to 26. Raises EMarelogError when a per-file vector does not
// have NoDataFiles entries.
void WriteDataFileConversionBody(TMyFileStream& s, const TDataFileConversionState& S);
void TextWriteDataFileConversionBody(TTextFile& F, const TDataFileConversionState& S);
// Reads the body of a project of the given version; rows that the version lacks take their
// defaults. Raises EFileFormatError for a truncated file, a negative file count, per-file
// arrays whose length differs from the file count or a channel count outside
// 0 ... kMaxDataFileChannels. S is replaced.
void ReadDataFileConversionBody(TMyFileStream& s, TDataFileConversionState& S, double Version);
void TextReadDataFileConversionBody(TTextFile& F, TDataFileConversionState& S, double Version);

// The save of the window's project: Format 0 the binary stream, any other the text form, both
// written under a temporary name and moved over FileName when complete. False when the user
// declined to overwrite a file of an older version (nothing written). Raises EFileIOError when
// the file cannot be written (the old file stays).
bool SaveDataFileConversionProject(const std::filesystem::path& FileName, std::int32_t Format,
                                   const TDataFileConversionState& S, TProjectFileState& State,
                                   TUserPrompt& Prompt);

// The open of the window's project. On success S holds the project. On a broken file the frame's
// question or message is shown (Prompt) and the result says whether the window keeps what was
// read (OpenedPartly) or closes (Failed, State.CloseWithoutSave set).
TOpenProjectResult OpenDataFileConversionProject(const std::filesystem::path& FileName,
                                                 std::int32_t Format, TDataFileConversionState& S,
                                                 TProjectFileState& State, TUserPrompt& Prompt);
