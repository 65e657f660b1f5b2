#pragma once
// The conversion run of the Data File Conversion window: every input file, in list order, is
// copied, zipped or read and written again into the output folder in the chosen output kind.
// The window only drives it: it hands over its state and shows the status texts, the total
// progress and the messages.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/conversion_project.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"
#include "types/user_prompt.h"

enum class TInputFamily { Ascii, Binary, Kvx, Unknown };

// "ASCII", "Binary", and every format name whose first 14 characters are "BinaerGWK16Bit".
TInputFamily InputFamilyOf(const std::string& FormatDataFile);

struct TConversionFileResult {
  std::string FileName;
  bool Success = false;
  bool Clipped = false;
  std::string Message;           // the failure, empty on success
  TDynamicVectorString Outputs;  // the files written into the output folder
};

struct TConversionRunResult {
  // True only when every file was converted ("Conversion Completed").
  bool Completed = false;
  std::vector<TConversionFileResult> Files;
  // A failure that ended the whole run (the output folder cannot be created, colliding outputs).
  std::string RunMessage;
  // The run was refused before any file was touched (colliding outputs).
  bool NotStarted = false;
  // The run ended at the owner's stop request; the file being read then was not written.
  bool Stopped = false;
  // The number of input files; a failed file ends the run, so Files may hold fewer.
  std::int32_t InputCount = 0;
  std::int32_t FailedCount() const;
};

struct TConversionCallbacks {
  std::function<void(const std::string&)> Status;   // "Reading: ...", "Writing: ..."
  std::function<void(std::int32_t)> TotalProgress;  // 0 ... 100
  // Given by a worker: the progress of the current read or write (0 ... 1), and the stop
  // request, polled between files and by the readers.
  std::atomic<double>* FileProgress = nullptr;
  const std::atomic<bool>* Stop = nullptr;
};

// The status line of a finished run.
std::string ConversionEndStatus(const TConversionRunResult& Result);

// The run over S (the window's state; short channel tables of ASCII and binary inputs are
// completed with default entries). OutputFolder is the text of the output folder edit. Each
// failure (a reader, writer, copy or zip error, an output that would replace an input, a zip
// input without a data file) is told through Prompt as an error for its file and ends the run at
// that file (the outputs written before it stay); clipping in a KVX output is told as a warning
// and the run goes on. The run does not start when
// inputs would collide in the output folder (ConversionOutputCollisions), and ends early when the
// output folder cannot be created.
TConversionRunResult RunDataFileConversion(TDataFileConversionState& S, TConversionOutput Output,
                                           const std::string& OutputFolder,
                                           const TMainSettings& Settings, TUserPrompt& Prompt,
                                           const TConversionCallbacks& Callbacks = {});

// The message that refuses a run in which two or more inputs would be written under one output
// name in the output folder (for example run.zip and run.dat to "Compressed ASCII"), naming those
// inputs; empty when every input has an output of its own. Names that differ only in letter case
// count as one.
std::string ConversionOutputCollisions(const TDataFileConversionState& S, TConversionOutput Output,
                                       const TMainSettings& Settings);

// The KVX range of a data column: max(-min, max * 32768 / 32767), so that the most negative
// sample maps to -32768 and the most positive to at most 32767; an all-zero column gets 10.0 (any
// positive range writes it as zeros). Raises EMarelogError for an empty column or a sample that
// is not finite.
double KVXRangeVoltOfColumn(const TDynamicVector& Samples);

// The name with its extension (from the last '.' of its file part) replaced by Ext.
std::string ChangeFileExt(const std::string& FileName, const std::string& Ext);
