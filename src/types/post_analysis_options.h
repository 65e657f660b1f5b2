#pragma once
// The post-analysis steps that data acquisition runs on each stored data file and that the
// post-analysis runner carries out.
#include <cstdint>
#include <string>
#include <vector>

// One analysis run on each stored data file. "[FILENAME]" in the file names stands for the data
// file's name and folder.
struct TDataAcqPostAnalysisOptions {
  std::string MGPFileName;
  std::int32_t MGPType = 0;
  std::int32_t InputFileIndex = 0;
  bool ExportFreqDomain1 = false;
  bool ExportFreqDomain2 = false;
  bool ExportFreqDomain3 = false;
  std::string ExportFreqDomainFileName1;
  std::string ExportFreqDomainFileName2;
  std::string ExportFreqDomainFileName3;
  bool ExportTimeDomain1 = false;
  bool ExportTimeDomain2 = false;
  bool ExportTimeDomain3 = false;
  std::string ExportTimeDomainFileName1;
  std::string ExportTimeDomainFileName2;
  std::string ExportTimeDomainFileName3;
  bool ExportReport = false;
  std::int32_t ExportReportFormat = 0;  // 0 "QRP-File", 1 "PDF-File"
  std::string ExportReportFileNameExtension;
  std::string ExeArguments;
};
using TDynamicVectorDataAcqPostAnalysisOptions = std::vector<TDataAcqPostAnalysisOptions>;
