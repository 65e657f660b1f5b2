// The Filtering project: a round trip of every field, projects of older versions (renumbered
// filter types, the below-2.73 refusal) and damaged files.
#include "processing/filtering_project.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "types/errors.h"
#include "types/extended80.h"
#include "types/versioned_writer.h"

namespace {

// Fills a project with two files whose data differ in shape, so that swapped or shortened rows
// show up. Each per-file array has two entries to match the file names, and the channel lists are
// uneven: two channels for the first file, one for the second.
TFilteringProject FullProject() {
  TFilteringProject P;
  TFilteringModel& M = P.Model;
  M.Files.FileNames = {"/data/a.dat", "/data/b.kvx"};
  TDataFileTestParameters a, b;
  a.FileName = "/data/a.dat";
  a.FormatDataFile = "ASCII";
  a.TotalChanNo = 3;
  a.HeadLineNo = 2;
  a.SampleFreq = 50.0;
  b.FileName = "/data/b.kvx";
  b.FormatDataFile = "BinaerGWK16BitMarelog";
  b.TotalChanNo = 2;
  b.Channel.resize(2);
  b.Channel[0].ChannelNo = 1;
  b.Channel[1].ChannelNo = 7;
  b.Channel[1].CalibFunction = "2*X";
  b.SampleFreq = 100.0;
  M.Files.FilesTestParameters = {a, b};
  M.Files.HeadLineNo = {2, 0};
  M.Files.SampleFreq = {50.0, 100.0};
  M.Files.Gauge1ChannelNo = {{1, 3}, {7}};
  M.Files.Offset = {{0.1, 0.3}, {0.7}};
  // The blanks and commas inside the function must come back exactly as they are; the project
  // stream does not normalise them.
  M.Files.Gauge1CalibFunction = {{"X", "if(X>0, 2*X, 0)"}, {"2*X"}};
  M.EditDataFiles = "2 files selected";
  M.EditNoHeadlines = kSeeDetails;
  M.EditGauge1CoulumnNo = kSeeDetails;
  M.EditSampleFreq = kSeeDetails;
  M.CheckBoxStoreData = true;
  M.EditOutputFolder = "/out";
  M.CheckBoxIncludeCalib = true;
  M.EditGauge1CalibCoef = kSeeDetails;
  M.CheckBoxCustomOffset = true;
  M.EditOffset = kSeeDetails;
  // This is an index in the current numbering, so the reader must not shift it.
  M.FilterType = 4;
  M.ApplyMethod = 1;
  M.EditFilterLength = "5";
  M.EditTaperWidth = "10";
  M.CheckBoxLowBound = false;
  M.EditCutOffLowBound = "0.1";
  M.CheckBoxTopBound = true;
  M.EditCutOffTopBound = "3";
  M.EditEigenFreq = "4.5";
  M.EditDampingRatio = "0.02";
  M.FilterCoefs = {0.1, 0.2, 0.4, 0.2, 0.1};
  M.Gain = {1.0, 0.5};
  M.Phase = {0.0, -0.1};
  M.FreqRespFileData = {{0.0, 1.0, 0.0}, {2.0, 0.5, -0.2}};
  M.FilterLoaded = 1;
  M.LowerBound = -1.0;
  M.UpperBound = 3.0;
  M.FilterLength = 5;
  M.CosineTaperFilter = true;
  M.TaperWidth = 0.1;
  P.ResultsVisible = true;
  P.Records.resize(2);
  P.Records[0].FileName = "/data/a.dat";
  P.Records[0].Gauge1ChannelNo = {1, 3};
  P.Records[1].FileName = "/data/b.kvx";
  // Only the second record carries coefficients, so the first also tests an empty array inside a
  // record.
  P.Records[1].FilterCoefs = M.FilterCoefs;
  P.PlotItems = {"a.dat", "b.kvx (ERR)"};
  P.PlotIndex = 0;
  // The first file has three rows of two values and the second has none, which sends an empty
  // matrix through the three-dimensional arrays.
  P.Data = {{{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}}, {}};
  P.FiltData = {{{1.5, 2.5}, {3.5, 4.5}, {5.5, 6.5}}, {}};
  return P;
}

// A binary project of an old version with no data files (so no channel tables), stored filter
// type `type`.
std::string OldProject(double version, std::int32_t type) {
  // The items follow the path ReadFilteringSection takes for versions below 3.299: no input
  // records in front, and the old separate header lists. A later version passed in here would not
  // match that layout.
  TMyFileStream s;
  TVersionedWriter w{s, version};
  // The header is written by hand because WriteProjectHeader takes no version to store.
  s.WriteAnsiString("Marelog2 Project");
  s.WriteExtended80(DoubleToExtended80(version));
  w.Str("Filtering");
  w.Int(0);             // format
  w.Str("/old/p.mgp");  // project name
  // With a count of zero the reader expects no file names here and no channel tables after the
  // sample frequencies.
  w.Int(0);             // files
  w.Str("");            // data file edit
  w.Bool(false);
  w.Str("");
  w.Str("0");
  w.Str("All");
  w.Str("50");
  w.Int(type);
  w.Int(1);
  w.Str("20");
  w.Str("51");
  w.Bool(true);
  w.Str("0.1");
  w.Bool(true);
  w.Str("2");
  // The limits here and below must match those of the reader. One string too many or too few would
  // shift the items behind it.
  if (version >= 2.75) {
    w.Str("");
    w.Str("");
  }
  if (version >= 2.951) {
    w.Str("1.0*X");
    w.Str("0");
    w.Bool(false);
    w.Bool(false);
  }
  // Empty lists still have to be written, as the reader expects each at its place.
  w.Ints({});  // channel counts
  w.Ints({});  // head lines
  w.Reals({});
  w.RealMatrix({});  // water depths
  s.WriteArrayOfBoolean({});
  w.Reals({});  // coefficients
  w.Reals({});
  w.Reals({});
  w.Real(-1.0);
  w.Real(2.0);
  w.Int(51);
  w.Bool(true);
  w.Real(0.2);
  w.Int(0);
  w.RealMatrix({});
  s.WriteArrayOfArrayOfInteger({});
  w.Strs({});  // formats
  w.Strs({});  // extended formats
  if (version >= 2.951) {
    w.RealMatrix({});
    w.StrMatrix({});
  }
  w.Bool(false);
  w.Int(0);
  w.Int(-1);
  // Two zero counts stand for the empty Data and FiltData arrays that end the section.
  s.WriteInt64(0);
  s.WriteInt64(0);
  return s.Bytes();
}

}  // namespace

TEST(FilteringProject, RoundTripRestoresEveryField) {
  const TFilteringProject P = FullProject();
  TFilteringProject Q;
  // A default-constructed Q receives the data, so a field the reader skipped would keep its
  // default and fail the comparison, provided FullProject sets another value.
  const TFilteringOpen o = ReadFilteringProject(FilteringProjectBytes(P, 0, "/p/x.mgp"), 0, Q);
  EXPECT_DOUBLE_EQ(o.Version, MarelogVersion);
  EXPECT_EQ(o.StoredProjectName, "/p/x.mgp");
  const TFilteringModel &a = P.Model, &b = Q.Model;
  EXPECT_EQ(b.Files.FileNames, a.Files.FileNames);
  ASSERT_EQ(b.Files.FilesTestParameters.size(), 2u);
  // The channel's function sits deep inside the second header, so it also shows that the headers
  // are stored whole.
  EXPECT_EQ(b.Files.FilesTestParameters[1].Channel[1].CalibFunction, "2*X");
  EXPECT_EQ(b.Files.FilesTestParameters[1].FormatDataFile, "BinaerGWK16BitMarelog");
  EXPECT_EQ(b.Files.HeadLineNo, a.Files.HeadLineNo);
  EXPECT_EQ(b.Files.SampleFreq, a.Files.SampleFreq);
  EXPECT_EQ(b.Files.Gauge1ChannelNo, a.Files.Gauge1ChannelNo);
  EXPECT_EQ(b.Files.Offset, a.Files.Offset);
  EXPECT_EQ(b.Files.Gauge1CalibFunction, a.Files.Gauge1CalibFunction);
  // The edits are compared through member pointers; a new text field of the model has to be added
  // to this list to be covered.
  for (auto field : {&TFilteringModel::EditDataFiles, &TFilteringModel::EditNoHeadlines,
                     &TFilteringModel::EditGauge1CoulumnNo, &TFilteringModel::EditSampleFreq,
                     &TFilteringModel::EditOutputFolder, &TFilteringModel::EditGauge1CalibCoef,
                     &TFilteringModel::EditOffset, &TFilteringModel::EditFilterLength,
                     &TFilteringModel::EditTaperWidth, &TFilteringModel::EditCutOffLowBound,
                     &TFilteringModel::EditCutOffTopBound, &TFilteringModel::EditEigenFreq,
                     &TFilteringModel::EditDampingRatio})
    EXPECT_EQ(b.*field, a.*field);
  for (auto field : {&TFilteringModel::CheckBoxStoreData, &TFilteringModel::CheckBoxIncludeCalib,
                     &TFilteringModel::CheckBoxCustomOffset, &TFilteringModel::CheckBoxLowBound,
                     &TFilteringModel::CheckBoxTopBound, &TFilteringModel::CosineTaperFilter})
    EXPECT_EQ(b.*field, a.*field);
  EXPECT_EQ(b.FilterType, 4);
  EXPECT_EQ(b.ApplyMethod, 1);
  EXPECT_EQ(b.FilterCoefs, a.FilterCoefs);
  EXPECT_EQ(b.Gain, a.Gain);
  EXPECT_EQ(b.Phase, a.Phase);
  EXPECT_EQ(b.FreqRespFileData, a.FreqRespFileData);
  EXPECT_EQ(b.FilterLoaded, 1);
  EXPECT_EQ(b.FilterLength, 5);
  EXPECT_DOUBLE_EQ(b.LowerBound, -1.0);
  EXPECT_DOUBLE_EQ(b.UpperBound, 3.0);
  EXPECT_DOUBLE_EQ(b.TaperWidth, 0.1);
  EXPECT_TRUE(Q.ResultsVisible);
  ASSERT_EQ(Q.Records.size(), 2u);
  EXPECT_EQ(Q.Records[0].Gauge1ChannelNo, (TDynamicVectorInteger{1, 3}));
  // The coefficients of the second record are read apart from those of the model, although both
  // started from the same values.
  EXPECT_EQ(Q.Records[1].FilterCoefs, a.FilterCoefs);
  EXPECT_EQ(Q.PlotItems, P.PlotItems);
  EXPECT_EQ(Q.PlotIndex, 0);
  EXPECT_EQ(Q.Data, P.Data);
  EXPECT_EQ(Q.FiltData, P.FiltData);
}

// Covers two branches of the writer: no input records while the results are hidden, and the edit's
// text in place of the listed name when there is one file.
TEST(FilteringProject, HiddenResultsStoreNoRecordsAndOneFileStoresTheEditText) {
  TFilteringProject P = FullProject();
  P.ResultsVisible = false;
  P.Model.Files.FileNames = {"/data/a.dat"};
  // The edit must hold the file name, since the writer takes the name from it here.
  P.Model.EditDataFiles = "/data/a.dat";
  // The per-file arrays are cut to one entry to fit the single file name.
  for (auto* v : {&P.Model.Files.HeadLineNo}) v->resize(1);
  P.Model.Files.SampleFreq.resize(1);
  P.Model.Files.FilesTestParameters.resize(1);
  P.Model.Files.Gauge1ChannelNo.resize(1);
  P.Model.Files.Offset.resize(1);
  P.Model.Files.Gauge1CalibFunction.resize(1);
  TFilteringProject Q;
  ReadFilteringProject(FilteringProjectBytes(P, 0, "/p/x.mgp"), 0, Q);
  // P still holds two records at this point, so an empty list shows that the writer left them out.
  EXPECT_TRUE(Q.Records.empty());
  EXPECT_FALSE(Q.ResultsVisible);
  EXPECT_EQ(Q.Model.Files.FileNames, (TDynamicVectorString{"/data/a.dat"}));
}

TEST(FilteringProject, MovedProjectRebasesItsDataFiles) {
  TFilteringProject Q;
  std::vector<std::string> stored;
  ReadFilteringProject(FilteringProjectBytes(FullProject(), 0, "/p/x.mgp"), 0, Q,
                       [&](const std::string& project, const std::string& name) {
                         stored.push_back(project);
                         // The prefix makes a rebased name differ from the stored one for both
                         // files.
                         return "/moved" + name;
                       });
  EXPECT_EQ(Q.Model.Files.FileNames,
            (TDynamicVectorString{"/moved/data/a.dat", "/moved/data/b.kvx"}));
  // The callback must already receive the project name from the header on its first call.
  EXPECT_EQ(stored.front(), "/p/x.mgp");
}

TEST(FilteringProject, OldFilterTypesAreRenumbered) {
  struct TCase {
    double Version;
    std::int32_t Stored, Index;
  };
  // Version 2.74 passes both renumbering steps, 3.0 only the second and 3.863 neither. So a stored
  // 2 gives 4, 3 and 2 in turn.
  for (const TCase c : {TCase{2.74, 2, 4}, TCase{2.74, 1, 2}, TCase{2.74, 0, 0}, TCase{3.0, 2, 3},
                        TCase{3.0, 1, 2}, TCase{3.863, 2, 2}}) {
    EXPECT_EQ(RenumberedFilterType(c.Stored, c.Version), c.Index) << c.Version << " " << c.Stored;
    if (c.Version >= 3.0) continue;
  }
  // The same mapping is checked through whole files, limited to versions whose layout OldProject
  // can write.
  for (const TCase c : {TCase{2.74, 2, 4}, TCase{2.74, 1, 2}, TCase{3.0, 2, 3}}) {
    TFilteringProject Q;
    const TFilteringOpen o = ReadFilteringProject(OldProject(c.Version, c.Stored), 0, Q);
    EXPECT_FALSE(o.TooOld);
    EXPECT_EQ(Q.Model.FilterType, c.Index) << c.Version;
    // This edit and the upper bound lie behind the filter type, one before and one after the
    // version-dependent items, so they show that the reader stayed in step.
    EXPECT_EQ(Q.Model.EditCutOffTopBound, "2");
    EXPECT_DOUBLE_EQ(Q.Model.UpperBound, 2.0);
  }
}

// A stored filter type far outside the known ones (no renumbering can make it valid) is refused
// as a damaged file, in both forms; the renumbering must not overflow on the way.
TEST(FilteringProject, FilterTypeOutOfRangeIsRefused) {
  // The two extremes would overflow or wrap if shifted carelessly; 6 and -1 are the nearest values
  // outside 0..5.
  for (const std::int32_t stored : {std::numeric_limits<std::int32_t>::max(),
                                    std::numeric_limits<std::int32_t>::min(), 6, -1}) {
    for (const double version : {2.74, 2.8, 3.0}) {
      SCOPED_TRACE(std::to_string(version) + " " + std::to_string(stored));
      // The value must come back unshifted, even for 2.74 where both steps would otherwise apply
      // to 6.
      EXPECT_EQ(RenumberedFilterType(stored, version), stored);
      TFilteringProject Q;
      try {
        ReadFilteringProject(OldProject(version, stored), 0, Q);
        ADD_FAILURE() << "accepted";
      } catch (const EFileFormatError& e) {
        // The message is compared as well, because other damage raises the same exception type.
        EXPECT_NE(std::string(e.what()).find("filter type out of range"), std::string::npos)
            << e.what();
      }
    }
    // The text form of 2.8, written by hand up to the filter type: header lines, format, project
    // name, no data files, the six edits and check box before the type.
    const std::string text =
        "Marelog2 Project\r\nVersion: 2.8\r\nFiltering\r\n0\r\n/old/p.mgp\r\n"
        "0\r\n\r\nFALSE\r\n\r\n0\r\nAll\r\n50\r\n" +
        std::to_string(stored) + "\r\n1\r\n";
    TFilteringProject Q;
    try {
      // Format 1 selects the text source. The text stops after the apply method, so an accepted
      // filter type would fail later with a different message.
      ReadFilteringProject(text, 1, Q);
      ADD_FAILURE() << "text form accepted";
    } catch (const EFileFormatError& e) {
      EXPECT_NE(std::string(e.what()).find("filter type out of range"), std::string::npos)
          << e.what();
    }
  }
}

TEST(FilteringProject, BelowTwoSeventyThreeIsRefused) {
  TFilteringProject Q;
  // A version that is too old is reported through the flag, not by an exception.
  EXPECT_TRUE(ReadFilteringProject(OldProject(2.70, 0), 0, Q).TooOld);
}

TEST(FilteringProject, EveryTruncationIsAFormatError) {
  const std::string bytes = FilteringProjectBytes(FullProject(), 0, "/p/x.mgp");
  // Cuts the file at each length from empty to one byte short. The full length is left out because
  // that file is valid.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    // Q is made anew for each cut, since a failed read leaves behind what it had already read.
    TFilteringProject Q;
    EXPECT_THROW(ReadFilteringProject(bytes.substr(0, cut), 0, Q), EFileFormatError) << cut;
  }
}
