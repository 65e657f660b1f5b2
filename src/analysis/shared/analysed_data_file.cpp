/*
 * Builds the field table of the data-file block that the analysis records share. The list is made
 * afresh on each call, because two of its names depend on the caller's suffix.
 */
#include "analysis/shared/analysed_data_file.h"

#include "types/record_fields_macros.h"

std::vector<TRecordField<TAnalysedDataFile>> AnalysedDataFileFields(
    const std::string& DownSamplingSuffix) {
  using Rec = TAnalysedDataFile;
  std::vector<TRecordField<Rec>> fields{FIELD(FileName),
                                        FIELD(FormatDataFile),
                                        TIME(FileCreated),
                                        TIME(FileLastModified),
                                        FIELD(FileSize),
                                        FIELD(KVXFormat),
                                        FIELD(HeadLineNo),
                                        FIELD(PointsToSkipStart),
                                        FIELD(PointsToSkipEnd),
                                        FIELD(EnableDownSampling),
                                        FIELD(DownSamplingFrequency),
                                        FIELD(Channel),
                                        FIELD(LengthScale),
                                        FIELD(SampleFreq)};
  // Iterates by reference, since the new names must land in the returned list. Only the names
  // change; the entries keep their place and still refer to the same members.
  for (TRecordField<Rec>& f : fields) {
    if (f.Name == "EnableDownSampling" || f.Name == "DownSamplingFrequency") {
      f.Name += DownSamplingSuffix;
    }
  }
  return fields;
}
