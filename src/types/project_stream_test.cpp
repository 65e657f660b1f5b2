#include "types/project_stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <deque>
#include <filesystem>

#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/errors.h"

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Raw(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string Int64Bytes(std::int64_t v) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(static_cast<std::uint64_t>(v) >> (8 * i));
  return s;
}

std::string Ext80Bytes(double v) {
  const TExtended80 e = DoubleToExtended80(v);
  return std::string(e.Bytes.begin(), e.Bytes.end());
}

std::string DoubleBytes(double v) {
  const auto b = std::bit_cast<std::uint64_t>(v);
  return Int64Bytes(static_cast<std::int64_t>(b));
}

// Answers questions from a script and keeps every message it was shown.

}  // namespace

TEST(ProjectStream, GoldenBytesOfPrimitivesAndHeader) {
  TMyFileStream s;
  s.WriteString("abc");
  EXPECT_EQ(Hex(s.Bytes()), "03 00 00 00 00 00 00 00 61 00 62 00 63 00");
  s.Rewrite();
  s.WriteAnsiString("abc");
  EXPECT_EQ(Hex(s.Bytes()), "03 00 00 00 00 00 00 00 61 62 63");
  s.Rewrite();
  s.WriteString("");
  s.WriteAnsiString("");
  s.WriteArrayOfExtended({});
  s.WriteArrayOfArrayOfString({});
  EXPECT_EQ(s.Bytes(), std::string(32, '\0'));
  s.Rewrite();
  s.WriteBoolean(true);
  s.WriteInteger(-2);
  s.WriteSingle(1.0f);
  s.WriteColor(0x00FF8000);
  EXPECT_EQ(Hex(s.Bytes()), "01 FE FF FF FF 00 00 80 3F 00 80 FF 00");

  TMyFileStream h;
  WriteProjectHeader(h, "Reflection", 0, "C:\\p.mgp");
  EXPECT_EQ(h.Bytes().substr(0, 34),
            Raw({0x10, 0, 0, 0, 0, 0, 0, 0}) + "Marelog3 Project" +
                Raw({0x00, 0x08, 0xAC, 0x1C, 0x5A, 0x64, 0x3B, 0xF7, 0x00, 0x40}));
  h.SetPosition(24);
  double version = 0.0;
  h.ReadExtended(version, 0.0);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(version), std::bit_cast<std::uint64_t>(3.863));

  h.SetPosition(0);
  const TProjectHeader back = ReadProjectHeader(h);
  EXPECT_EQ(back.HeaderText, "Marelog3 Project");
  EXPECT_EQ(back.ComponentName, "Reflection");
  EXPECT_EQ(back.Format, 0);
  EXPECT_EQ(back.ProjectFileName, "C:\\p.mgp");
  EXPECT_EQ(h.BytesLeft(), 0);

  // Components without the file name item end their header at Format.
  TMyFileStream k;
  WriteProjectHeader(k, "Cylinder", 3, "ignored");
  EXPECT_EQ(k.Size(), 34 + 8 + 2 * 8 + 4);
}

// Each row: what a file of that version holds for one value, and what the reader must make of it.
TEST(ProjectStream, VersionGatesOfPrimitives) {
  const double third = 1.0 / 3.0;
  const struct {
    double version;
    std::string bytes;
    double real;
  } reals[] = {
      {3.863, DoubleBytes(third), third}, {3.8, DoubleBytes(third), third},
      {3.799, Ext80Bytes(third), third},  {2.5, Ext80Bytes(-0.0), -0.0},
      {0.0, Ext80Bytes(3.863), 3.863},
  };
  for (const auto& c : reals) {
    TMyFileStream s(c.bytes + "X");
    double v = 0.0;
    s.ReadExtended(v, c.version);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(c.real)) << c.version;
    EXPECT_EQ(s.BytesLeft(), 1) << c.version;
  }

  const struct {
    double version;
    std::string bytes;
    std::string text;
  } strings[] = {
      {3.8, Int64Bytes(2) + Raw({0xE9, 0x00, 0xAC, 0x20}), "\xC3\xA9\xE2\x82\xAC"},
      {3.799, Int64Bytes(2) + Raw({0xE9, 0x80}), "\xC3\xA9\xE2\x82\xAC"},
      {3.863, Int64Bytes(-1), ""},
      {3.7, Int64Bytes(0), ""},
  };
  for (const auto& c : strings) {
    TMyFileStream s(c.bytes + "X");
    std::string v = "old";
    s.ReadString(v, c.version);
    EXPECT_EQ(v, c.text) << c.version;
    EXPECT_EQ(s.BytesLeft(), 1) << c.version;
  }

  // Vectors of two reals: 8 + 20 bytes below 3.8, 8 + 16 from 3.8 on.
  TMyFileStream old(Int64Bytes(2) + Ext80Bytes(0.5) + Ext80Bytes(-7.25));
  TDynamicVector v;
  old.ReadArrayOfExtended(v, 3.7);
  EXPECT_EQ(v, (TDynamicVector{0.5, -7.25}));
  EXPECT_EQ(old.Position(), 28);
  TMyFileStream cur;
  cur.WriteArrayOfExtended({0.5, -7.25});
  EXPECT_EQ(cur.Size(), 24);

  // TDateTime is 8 bytes whatever the version.
  TMyFileStream d(DoubleBytes(45000.25));
  TDateTime t = 0;
  d.ReadTDateTime(t);
  EXPECT_EQ(t, 45000.25);
}

TEST(ProjectStream, ArraysRoundTripWithRaggedRows) {
  TMyFileStream s;
  const TDynamicVectorByte bytes{0, 255, 7};
  const TDynamicVectorSingle singles{0.1f, -0.0f};
  const TDynamicVectorInteger ints{-1, 2147483647};
  const TDynamicVectorInt64 int64s{-9000000000LL};
  const TDynamicVectorBoolean bools{1, 0, 2};
  const TDynamicVectorString strings{"", "a\xC3\xA9", "\xF0\x9F\x8C\x8A"};
  const TDynamicMatrix matrix{{1, 2, 3}, {}, {std::nan(""), -0.0}};
  const TDynamicMatrixSingle msingle{{}, {1.5f}};
  const TDynamicMatrixInteger mint{{1}, {}, {2, 3}};
  const TDynamicMatrixString mstring{{"x"}, {}};
  const TDynamicMatrixAnsiString mansi{{"caf\xC3\xA9"}, {"", ""}};
  const TDynamic3DMatrix cube{{{1}, {}}, {}, {{2, 3}}};
  const TDynamic3DMatrixSingle cubeS{{}, {{4.0f}}};
  s.WriteArrayOfByte(bytes);
  s.WriteArrayOfSingle(singles);
  s.WriteArrayOfInteger(ints);
  s.WriteArrayOfInt64(int64s);
  s.WriteArrayOfBoolean(bools);
  s.WriteArrayOfString(strings);
  s.WriteArrayOfAnsiString({"x", "\xC3\xA9"});
  s.WriteArrayOfArrayOfExtended(matrix);
  s.WriteArrayOfArrayOfSingle(msingle);
  s.WriteArrayOfArrayOfInteger(mint);
  s.WriteArrayOfArrayOfString(mstring);
  s.WriteArrayOfArrayOfAnsiString(mansi);
  s.WriteArrayOfArrayOfArrayOfExtended(cube);
  s.WriteArrayOfArrayOfArrayOfSingle(cubeS);

  s.SetPosition(0);
  TDynamicVectorByte bytes2{9, 9, 9, 9, 9};
  TDynamicVectorSingle singles2;
  TDynamicVectorInteger ints2;
  TDynamicVectorInt64 int64s2;
  TDynamicVectorBoolean bools2;
  TDynamicVectorString strings2;
  TDynamicVectorAnsiString ansi2;
  TDynamicMatrix matrix2;
  TDynamicMatrixSingle msingle2;
  TDynamicMatrixInteger mint2;
  TDynamicMatrixString mstring2;
  TDynamicMatrixAnsiString mansi2;
  TDynamic3DMatrix cube2;
  TDynamic3DMatrixSingle cubeS2;
  s.ReadArrayOfByte(bytes2);
  s.ReadArrayOfSingle(singles2);
  s.ReadArrayOfInteger(ints2);
  s.ReadArrayOfInt64(int64s2);
  s.ReadArrayOfBoolean(bools2);
  s.ReadArrayOfString(strings2, MarelogVersion);
  s.ReadArrayOfAnsiString(ansi2);
  s.ReadArrayOfArrayOfExtended(matrix2, MarelogVersion);
  s.ReadArrayOfArrayOfSingle(msingle2);
  s.ReadArrayOfArrayOfInteger(mint2);
  s.ReadArrayOfArrayOfString(mstring2, MarelogVersion);
  s.ReadArrayOfArrayOfAnsiString(mansi2);
  s.ReadArrayOfArrayOfArrayOfExtended(cube2, MarelogVersion);
  s.ReadArrayOfArrayOfArrayOfSingle(cubeS2);
  EXPECT_EQ(s.BytesLeft(), 0);

  EXPECT_EQ(bytes2, bytes);
  EXPECT_EQ(singles2, singles);
  EXPECT_TRUE(std::signbit(singles2[1]));
  EXPECT_EQ(ints2, ints);
  EXPECT_EQ(int64s2, int64s);
  EXPECT_EQ(bools2, bools);  // the byte 2 is kept as read
  EXPECT_EQ(strings2, strings);
  EXPECT_EQ(ansi2, (TDynamicVectorAnsiString{"x", "\xC3\xA9"}));
  ASSERT_EQ(matrix2.size(), 3u);
  EXPECT_EQ(matrix2[0], matrix[0]);
  EXPECT_TRUE(matrix2[1].empty());
  EXPECT_TRUE(std::isnan(matrix2[2][0]));
  EXPECT_TRUE(std::signbit(matrix2[2][1]));
  EXPECT_EQ(msingle2, msingle);
  EXPECT_EQ(mint2, mint);
  EXPECT_EQ(mstring2, mstring);
  EXPECT_EQ(mansi2, mansi);
  EXPECT_EQ(cube2, cube);
  EXPECT_EQ(cubeS2, cubeS);
}

namespace {
// A project with a bit of everything, and a reader that reads it all back.
std::string SampleProject() {
  TMyFileStream s;
  WriteProjectHeader(s, "Time Series Analysis", 0, "/data/p.mgp");
  s.WriteBoolean(true);
  s.WriteString("channel \xC3\xA9");
  s.WriteArrayOfExtended({1, 2, 3});
  s.WriteArrayOfArrayOfString({{"a", "bc"}, {}});
  s.WriteTDateTime(45000.5);
  s.WriteInt64(-5);
  return s.Bytes();
}
void ReadSampleProject(TMyFileStream& s) {
  const TProjectHeader h = ReadProjectHeader(s);
  bool b = false;
  std::string text;
  TDynamicVector v;
  TDynamicMatrixString m;
  TDateTime t = 0;
  std::int64_t i = 0;
  s.ReadBoolean(b);
  s.ReadString(text, h.Version);
  s.ReadArrayOfExtended(v, h.Version);
  s.ReadArrayOfArrayOfString(m, h.Version);
  s.ReadTDateTime(t);
  s.ReadInt64(i);
}
}  // namespace

TEST(ProjectStream, EveryTruncationRaisesTheFormatError) {
  const std::string full = SampleProject();
  {
    TMyFileStream s(full);
    EXPECT_NO_THROW(ReadSampleProject(s));
  }
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    TMyFileStream s(full.substr(0, cut));
    EXPECT_THROW(ReadSampleProject(s), EFileFormatError) << cut;
  }
}

// A file is read through a window of a few hundred KB: arrays larger than the window, values
// across its end (an odd byte shifts every later value), many small items, moving back and
// taking the whole bytes at a position all read what was written; a file cut at any of the
// places that matter, or cut while it is open, raises the format error.
namespace {
struct TLargeSample {
  TDynamicVector big;           // 1.6 MB: several windows
  TDynamicVectorSingle floats;  // crosses window ends at odd offsets
  TDynamicVectorInt64 longs;
  std::string Bytes() const {
    TMyFileStream s;
    s.WriteByte(7);  // every value below sits at an odd offset
    s.WriteArrayOfExtended(big);
    for (int k = 0; k < 40; ++k) {
      s.WriteString("item " + std::to_string(k));
      s.WriteArrayOfSingle(floats);
    }
    s.WriteArrayOfInt64(longs);
    s.WriteInt64(-5);
    return s.Bytes();
  }
  void ReadAndCheck(TMyFileStream& s) const {
    std::uint8_t b = 0;
    s.ReadByte(b);
    EXPECT_EQ(b, 7);
    TDynamicVector v{1.0};
    s.ReadArrayOfExtended(v, MarelogVersion);
    EXPECT_EQ(v, big);
    for (int k = 0; k < 40; ++k) {
      std::string text;
      s.ReadString(text, MarelogVersion);
      ASSERT_EQ(text, "item " + std::to_string(k));
      TDynamicVectorSingle f;
      s.ReadArrayOfSingle(f);
      ASSERT_EQ(f, floats) << k;
    }
    TDynamicVectorInt64 l;
    s.ReadArrayOfInt64(l);
    EXPECT_EQ(l, longs);
    std::int64_t last = 0;
    s.ReadInt64(last);
    EXPECT_EQ(last, -5);
    EXPECT_EQ(s.BytesLeft(), 0);
  }
};
TLargeSample MakeLargeSample() {
  TLargeSample x;
  x.big.resize(200'000);
  for (std::size_t i = 0; i < x.big.size(); ++i) x.big[i] = 0.25 * static_cast<double>(i) - 3.0;
  x.floats.resize(7'001);
  for (std::size_t i = 0; i < x.floats.size(); ++i) x.floats[i] = static_cast<float>(i) * 0.5f;
  x.longs = {1, -2, std::int64_t{1} << 40};
  return x;
}
}  // namespace

TEST(ProjectStream, SingleMatrixBlockKeepsTheBytesOfAMatrixOfRows) {
  // The block is written and read in the bytes of a matrix of rows: both ways, and through a
  // file read window by window.
  const TDynamicMatrixSingle rows = {{1.5f, -2.0f, 3.25f}, {4.0f, 5.0f, -0.0f}, {7.0f, 8.0f, 9.0f}};
  TMyFileStream a;
  a.WriteArrayOfArrayOfSingle(rows);
  TSingleMatrixBlock block;
  TMyFileStream readA(a.Bytes());
  readA.ReadArrayOfArrayOfSingle(block);
  EXPECT_EQ(readA.BytesLeft(), 0);
  ASSERT_EQ(block.size(), 3u);
  ASSERT_EQ(block.Columns(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(block[i][j], rows[i][j]) << i << " " << j;
  TMyFileStream b;
  b.WriteArrayOfArrayOfSingle(block);
  EXPECT_EQ(b.Bytes(), a.Bytes());
  TempDir dir;
  WriteFileBytes(dir / "block.bin", a.Bytes());
  TMyFileStream file(dir / "block.bin", TMyFileStream::fmOpenRead);
  TSingleMatrixBlock fromFile;
  file.ReadArrayOfArrayOfSingle(fromFile);
  EXPECT_EQ(fromFile, block);
  // No rows, and rows of no values.
  for (const TDynamicMatrixSingle& edge : {TDynamicMatrixSingle{}, TDynamicMatrixSingle(4)}) {
    TMyFileStream e;
    e.WriteArrayOfArrayOfSingle(edge);
    TMyFileStream r(e.Bytes());
    TSingleMatrixBlock got;
    r.ReadArrayOfArrayOfSingle(got);
    EXPECT_EQ(got.size(), edge.size());
    EXPECT_EQ(got.Columns(), 0u);
    TMyFileStream again;
    again.WriteArrayOfArrayOfSingle(got);
    EXPECT_EQ(again.Bytes(), e.Bytes());
  }
  // Rotating the rows moves whole rows.
  block.RotateRows(1);
  EXPECT_EQ(block,
            (TSingleMatrixBlock{{4.0f, 5.0f, -0.0f}, {7.0f, 8.0f, 9.0f}, {1.5f, -2.0f, 3.25f}}));
}

TEST(ProjectStream, SingleMatrixBlockRefusesRaggedCutAndOversizedTables) {
  TMyFileStream ragged;
  ragged.WriteArrayOfArrayOfSingle(TDynamicMatrixSingle{{1.0f, 2.0f}, {3.0f}});
  TMyFileStream r(ragged.Bytes());
  TSingleMatrixBlock block;
  EXPECT_THROW(r.ReadArrayOfArrayOfSingle(block), EFileFormatError);
  TMyFileStream whole;
  whole.WriteArrayOfArrayOfSingle(TDynamicMatrixSingle(3, TDynamicVectorSingle(5, 1.0f)));
  const std::string bytes = whole.Bytes();
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TMyFileStream c(bytes.substr(0, cut));
    EXPECT_THROW(c.ReadArrayOfArrayOfSingle(block), EFileFormatError) << cut;
  }
  // Counts that the bytes left cannot hold are refused before the block is sized.
  for (const std::int64_t rows : {std::int64_t{-1}, std::int64_t{1} << 40, INT64_MAX}) {
    TMyFileStream c(Int64Bytes(rows) + Int64Bytes(2) + std::string(8, '\0'));
    EXPECT_THROW(c.ReadArrayOfArrayOfSingle(block), EFileFormatError) << rows;
  }
  for (const std::int64_t columns : {std::int64_t{-1}, std::int64_t{1} << 40, INT64_MAX}) {
    TMyFileStream c(Int64Bytes(2) + Int64Bytes(columns) + std::string(16, '\0'));
    EXPECT_THROW(c.ReadArrayOfArrayOfSingle(block), EFileFormatError) << columns;
  }
  TMyFileStream many(Int64Bytes(1000) + Int64Bytes(1) + std::string(4 + 12 * 10, '\0'));
  EXPECT_THROW(many.ReadArrayOfArrayOfSingle(block), EFileFormatError);
}

TEST(ProjectStream, FilesAreReadThroughAWindowExactly) {
  TempDir dir;
  const auto file = dir / "large.mgp";
  const TLargeSample sample = MakeLargeSample();
  const std::string bytes = sample.Bytes();
  WriteFileBytes(file, bytes);
  {
    TMyFileStream s(file, TMyFileStream::fmOpenRead);
    EXPECT_EQ(s.Size(), static_cast<std::int64_t>(bytes.size()));
    sample.ReadAndCheck(s);
    // Back to the start and again; then the whole bytes at a position that stays.
    s.SetPosition(0);
    sample.ReadAndCheck(s);
    s.SetPosition(1);
    EXPECT_EQ(s.Bytes(), bytes);
    EXPECT_EQ(s.Position(), 1);
    TDynamicVector v;
    s.ReadArrayOfExtended(v, MarelogVersion);
    EXPECT_EQ(v, sample.big);
  }
  {
    // Raw reads: a short read at the end returns what is there.
    TMyFileStream s(file, TMyFileStream::fmOpenRead);
    std::string head(bytes.size() + 10, '\0');
    EXPECT_EQ(s.Read(head.data(), head.size()), bytes.size());
    head.resize(bytes.size());
    EXPECT_EQ(head, bytes);
    EXPECT_EQ(s.BytesLeft(), 0);
  }
  // Cut after the first byte, inside the big array (once just past the first window), in the
  // middle and inside the last value.
  for (std::size_t cut : {std::size_t{1}, std::size_t{9} + 500'000, std::size_t{262'145},
                          bytes.size() / 2 + 3, bytes.size() - 1}) {
    WriteFileBytes(file, bytes.substr(0, cut));
    TMyFileStream s(file, TMyFileStream::fmOpenRead);
    EXPECT_THROW(sample.ReadAndCheck(s), EFileFormatError) << cut;
  }
  // A file cut by another program after it was opened ends where it was cut.
  WriteFileBytes(file, bytes);
  TMyFileStream s(file, TMyFileStream::fmOpenRead);
  std::filesystem::resize_file(file, bytes.size() / 3);
  EXPECT_THROW(sample.ReadAndCheck(s), EFileFormatError);
}

TEST(ProjectStream, RecordArraysWrittenWithoutCalculationAreEmpty) {
  const std::vector<std::int32_t> records{7, 8};
  auto writeOne = [](TMyFileStream& s) { return [&s](std::int32_t r) { s.WriteInteger(r); }; };
  TMyFileStream none;
  WriteRecordArray32(none, false, records, writeOne(none));
  EXPECT_EQ(none.Bytes(), std::string(4, '\0'));
  TMyFileStream both;
  WriteRecordArray32(both, true, records, writeOne(both));
  EXPECT_EQ(both.Size(), 12);
  for (TMyFileStream* s : {&none, &both}) {
    s->SetPosition(0);
    std::vector<std::int32_t> back{1, 2, 3};
    ReadRecordArray32(*s, back, 4, [s](std::int32_t& r) { s->ReadInteger(r); });
    EXPECT_EQ(back, s == &none ? std::vector<std::int32_t>{} : records);
  }
}

TEST(ProjectStream, CorruptCountsRaiseBeforeAllocating) {
  const std::int64_t counts[] = {-1, std::int64_t{1} << 40, INT64_MAX, 3};
  for (std::int64_t n : counts) {
    const std::string bytes = Int64Bytes(n) + std::string(16, '\0');  // room for two doubles
    TMyFileStream a(bytes);
    TDynamicVector v;
    EXPECT_THROW(a.ReadArrayOfExtended(v, MarelogVersion), EFileFormatError) << n;
    TMyFileStream b(bytes);
    TDynamicMatrix m;
    EXPECT_THROW(b.ReadArrayOfArrayOfExtended(m, MarelogVersion), EFileFormatError) << n;
    TMyFileStream c(bytes);
    TDynamicVectorString vs;
    EXPECT_THROW(c.ReadArrayOfString(vs, MarelogVersion), EFileFormatError) << n;
    if (n > 0) {
      TMyFileStream d(bytes.substr(0, 8) + std::string(5, 'a'));
      std::string str;
      EXPECT_THROW(d.ReadString(str, MarelogVersion), EFileFormatError) << n;
    }
  }
  // Int32 counts of record arrays go through the same check.
  TMyFileStream r(Raw({0xFF, 0xFF, 0xFF, 0x7F}) + std::string(10, '\0'));
  EXPECT_THROW(r.ReadCount32(4), EFileFormatError);
}

TEST(ProjectFrame, SaveWritesAtomicallyAndAsksOnlyForOlderProjects) {
  TempDir dir;
  const auto file = dir / "project.mgp";
  TScriptedPrompt prompt;
  TProjectFileState state;
  auto content = [](TMyFileStream& s) { s.WriteInteger(42); };

  // A new project on a new name: written directly, no question.
  ASSERT_TRUE(SaveProjectFrame(file, 0, "Filtering", state, prompt, content));
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(state.ProjectVersion, MarelogVersion);
  const std::string first = ReadFileBytes(file);
  {
    TMyFileStream s(file, TMyFileStream::fmOpenRead);
    const TProjectHeader h = ReadProjectHeader(s);
    EXPECT_EQ(h.ComponentName, "Filtering");
    EXPECT_EQ(h.ProjectFileName, file.string());
    std::int32_t v = 0;
    s.ReadInteger(v);
    EXPECT_EQ(v, 42);
  }

  // A project of an older version over an existing file: the question; No changes nothing.
  state.ProjectVersion = 3.5;
  state.ProjectFormat = 7;
  prompt.Answers = {TPromptAnswer::No};
  EXPECT_FALSE(SaveProjectFrame(file, 0, "Filtering", state, prompt,
                                [](TMyFileStream& s) { s.WriteInteger(1); }));
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0],
            "The existing file is saved with version 3.5 of Marelog. If you overwrite this file "
            "you cannot open it in the older version again.\r\rDo you want to replace the "
            "existing file?");
  EXPECT_EQ(state.ProjectVersion, 3.5);
  EXPECT_EQ(state.ProjectFormat, 7);
  EXPECT_EQ(ReadFileBytes(file), first);

  // A failure while writing leaves the old file and the state, and no stray file.
  prompt.Answers = {TPromptAnswer::Yes};
  EXPECT_THROW(SaveProjectFrame(file, 0, "Filtering", state, prompt,
                                [](TMyFileStream&) { throw EMarelogError("boom"); }),
               EMarelogError);
  EXPECT_EQ(ReadFileBytes(file), first);
  EXPECT_EQ(state.ProjectVersion, 3.5);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);

  // A folder that does not exist: the error comes from the construction, nothing is written.
  TProjectFileState fresh;
  EXPECT_THROW(SaveProjectFrame(dir / "missing" / "p.mgp", 0, "Filtering", fresh, prompt, content),
               EFileIOError);
  EXPECT_EQ(fresh.ProjectVersion, 0.0);
}

// A project larger than the stream's chunk is written to the file as it is made: small items,
// blocks larger than a chunk and items across chunk borders read back exactly, positions count
// every byte, and a failure after megabytes were written still leaves the old file.
TEST(ProjectFrame, LargeSavesStreamToTheFileAndStayAtomic) {
  TempDir dir;
  const auto file = dir / "big.mgp";
  WriteFileBytes(file, "old project");
  TScriptedPrompt prompt;
  TProjectFileState state;
  TDynamicVector big(1'500'000);  // 12 MB, more than one chunk
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = 0.5 * static_cast<double>(i);
  TDynamicVectorSingle small(1000, 0.25f);
  std::int64_t endPosition = 0;
  auto content = [&](TMyFileStream& s) {
    for (int k = 0; k < 3000; ++k) s.WriteArrayOfSingle(small);  // crosses several chunks
    s.WriteArrayOfExtended(big);
    s.WriteString("end");
    endPosition = s.Position();
    EXPECT_EQ(s.Size(), endPosition);
    EXPECT_THROW(s.SetPosition(0), EFileIOError);  // bytes already in the file
  };

  // Failing after the data went out: the old file stays, no temporary file is left.
  EXPECT_THROW(SaveProjectFrame(file, 0, "Filtering", state, prompt,
                                [&](TMyFileStream& s) {
                                  s.WriteArrayOfExtended(big);
                                  throw EMarelogError("boom");
                                }),
               EMarelogError);
  EXPECT_EQ(ReadFileBytes(file), "old project");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);

  ASSERT_TRUE(SaveProjectFrame(file, 0, "Filtering", state, prompt, content));
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(file)), endPosition);
  TMyFileStream in(file, TMyFileStream::fmOpenRead);
  ReadProjectHeader(in);
  for (int k = 0; k < 3000; ++k) {
    TDynamicVectorSingle back;
    in.ReadArrayOfSingle(back);
    ASSERT_EQ(back, small) << k;
  }
  TDynamicVector back;
  in.ReadArrayOfExtended(back, MarelogVersion);
  EXPECT_EQ(back, big);
  std::string end;
  in.ReadString(end, MarelogVersion);
  EXPECT_EQ(end, "end");
  EXPECT_EQ(in.BytesLeft(), 0);
}

TEST(ProjectFrame, OpenReportsFailuresAsTheProgramDoes) {
  TempDir dir;
  TScriptedPrompt prompt;
  const std::string good = SampleProject();
  const auto file = dir / "p.mgp";

  WriteFileBytes(file, good);
  TProjectFileState state;
  EXPECT_EQ(OpenProjectFrame(file, state, prompt,
                             [](TMyFileStream& s, double version) {
                               bool b;
                               std::string t;
                               s.ReadBoolean(b);
                               s.ReadString(t, version);
                               EXPECT_EQ(t, "channel \xC3\xA9");
                             }),
            TOpenProjectResult::Opened);
  EXPECT_EQ(state.ProjectVersion, MarelogVersion);
  EXPECT_TRUE(prompt.Messages.empty());

  // Truncated: the format message, then the window closes without saving.
  WriteFileBytes(file, good.substr(0, good.size() - 3));
  TProjectFileState cut;
  EXPECT_EQ(OpenProjectFrame(file, cut, prompt,
                             [](TMyFileStream& s, double v) {
                               TMyFileStream& stream = s;
                               stream.SetPosition(0);
                               ReadSampleProject(stream);
                               (void)v;
                             }),
            TOpenProjectResult::Failed);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0], ProjectFormatErrorMessage());
  EXPECT_EQ(prompt.Messages[0].rfind("Error in file format.\r\rPlease send error report to ", 0),
            0u);
  EXPECT_TRUE(cut.CloseWithoutSave);

  // A newer file: no message when it reads; the question when it fails.
  std::string newer = Int64Bytes(16) + "Marelog3 Project" + Ext80Bytes(3.9) + Int64Bytes(1) +
                      Raw({'X', 0}) + Raw({0, 0, 0, 0});
  WriteFileBytes(file, newer);
  prompt.Messages.clear();
  TProjectFileState n1;
  EXPECT_EQ(OpenProjectFrame(file, n1, prompt, nullptr), TOpenProjectResult::Opened);
  EXPECT_EQ(n1.ProjectVersion, 3.9);
  EXPECT_TRUE(prompt.Messages.empty());

  auto readsTooMuch = [](TMyFileStream& s, double) {
    std::int32_t v;
    s.ReadInteger(v);
  };
  prompt.Answers = {TPromptAnswer::Yes};
  TProjectFileState n2;
  EXPECT_EQ(OpenProjectFrame(file, n2, prompt, readsTooMuch), TOpenProjectResult::OpenedPartly);
  EXPECT_FALSE(n2.CloseWithoutSave);
  prompt.Answers = {TPromptAnswer::Cancel};
  TProjectFileState n3;
  EXPECT_EQ(OpenProjectFrame(file, n3, prompt, readsTooMuch), TOpenProjectResult::Failed);
  EXPECT_TRUE(n3.CloseWithoutSave);
  EXPECT_EQ(prompt.Messages.size(), 2u);  // the question twice, no format message

  EXPECT_THROW(OpenProjectFrame(dir / "none.mgp", state, prompt, nullptr), EFileIOError);
}

TEST(ProjectFrame, DetectsBinaryAndTextProjects) {
  const TProjectType bin = DetectProjectFormatAndTypeOfBytes(SampleProject());
  EXPECT_EQ(bin.ProjectFormat, 0);
  EXPECT_EQ(bin.ProjectType, "Time Series Analysis");
  EXPECT_EQ(bin.ProjectVersion, MarelogVersion);

  const TProjectType text =
      DetectProjectFormatAndTypeOfBytes("Marelog2 Project\r\nVersion: 2.5\r\nShoaling\r\n1\r\n");
  EXPECT_EQ(text.ProjectFormat, 1);
  EXPECT_EQ(text.ProjectType, "Shoaling");
  const TProjectType lf = DetectProjectFormatAndTypeOfBytes("Marelog3 Project\nV\nCylinder");
  EXPECT_EQ(lf.ProjectType, "Cylinder");

  for (const std::string& other :
       {std::string(), std::string("Marelog3 Projects\r\n"), SampleProject().substr(0, 30),
        std::string(8, '\0') + "Marelog4 Project" + std::string(20, '\0')}) {
    EXPECT_EQ(DetectProjectFormatAndTypeOfBytes(other).ProjectFormat, -1);
  }
  EXPECT_EQ(DetectProjectFormatAndType("/nonexistent/file").ProjectFormat, -1);
}
