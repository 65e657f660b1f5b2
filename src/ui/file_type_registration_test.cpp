/*
 * Checks the defaults, the required properties, the written files and the quoting of TFileType.
 * Each test runs in a fixture that swaps the process-wide notifier for a recorder, so no desktop
 * tool is started and the calls can be counted. Tests that register successfully point DataHome at
 * a temporary folder, which keeps the user's own associations untouched.
 */
#include "ui/file_type_registration.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"
#include "types/errors.h"

namespace {
using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;

struct NoDesktopTools : ::testing::Test {
  std::vector<std::filesystem::path> Notified;
  void SetUp() override {
    TFileType::SetAssociationsChangedNotifier(
        [this](const std::filesystem::path& home) { Notified.push_back(home); });
  }
  // The recorder captures this fixture, so it must be replaced before the fixture is destroyed; a
  // later registration would otherwise call into a dead object.
  void TearDown() override { TFileType::SetAssociationsChangedNotifier(nullptr); }
};

TEST_F(NoDesktopTools, DefaultsFollowTheExtensionAndProgram) {
  TFileType t;
  t.SetFileExtension("kvx");
  EXPECT_EQ(t.FileExtension(), ".kvx");
  t.SetFileExtension(".dat");
  EXPECT_EQ(t.FileExtension(), ".dat");
  t.SetOpenWith("/opt/bin/Prog.exe");
  t.SetUseDDE(true);
  t.CompleteDefaults();
  EXPECT_EQ(t.FileDescription(), "dat File");
  EXPECT_EQ(t.OpenAction(), "Open");
  EXPECT_EQ(t.OpenActionDescription(), "&Open");
  EXPECT_EQ(t.DDEMessage(), "[Open(%1)]");
  EXPECT_EQ(t.DDEApplication(), "Prog");
  EXPECT_EQ(t.DDETopic(), "Server");
  // This property has no default, even with UseDDE set.
  EXPECT_EQ(t.DDEApplicationNotRunning(), "");
}

TEST_F(NoDesktopTools, RequiredPropertiesAreReported) {
  TFileType noExtension;
  noExtension.SetOpenWith("/bin/p");
  try {
    // DataHome can stay unset here because the missing property raises before a path is resolved
    // or a folder created. FAIL is reached only if nothing was raised.
    noExtension.Register();
    FAIL();
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(), "TFileType.FileExtension has not been set");
  }
  TFileType noProgram;
  noProgram.SetFileExtension("dat");
  try {
    noProgram.Register();
    FAIL();
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(), "TFileType.OpenWith has not been set");
  }
  EXPECT_TRUE(Notified.empty());
}

TEST_F(NoDesktopTools, RegisterWritesMimeTypeAndDesktopEntry) {
  TempDir home;
  TFileType t;
  t.DataHome = home.path();
  t.SetFileExtension("kvx");
  t.SetFileDescription("Marelog3 Data File");
  // The space in the path shows that the program is quoted as a single Exec argument.
  t.SetOpenWith("/opt/marelog 3/marelog3");
  t.SetUseDDE(true);
  t.SetOpenAction("Open Data File in Marelog3");
  t.SetOpenActionDescription("&Open Data File in Marelog3");
  t.SetDDETopic("Marelog3");
  t.SetDDEMessage("[DataFileOpen(%1)]");
  ASSERT_TRUE(t.Register());
  const std::string mime = ReadFileBytes(home / "mime/packages/marelog3-data-file-kvx.xml");
  EXPECT_NE(mime.find("type=\"application/x-marelog3-data-file\""), std::string::npos);
  EXPECT_NE(mime.find("<glob pattern=\"*.kvx\"/>"), std::string::npos);
  EXPECT_NE(mime.find("<comment>Marelog3 Data File</comment>"), std::string::npos);
  const std::string desktop = ReadFileBytes(home / "applications/marelog3-data-file.desktop");
  EXPECT_NE(desktop.find("Exec=\"/opt/marelog 3/marelog3\" %f\n"), std::string::npos);
  EXPECT_NE(desktop.find("Name=Open Data File in Marelog3\n"), std::string::npos);
  EXPECT_NE(desktop.find("MimeType=application/x-marelog3-data-file;\n"), std::string::npos);
  EXPECT_NE(desktop.find("X-Marelog3-DDEMessage=[DataFileOpen(%1)]\n"), std::string::npos);
  EXPECT_NE(desktop.find("X-Marelog3-DDETopic=Marelog3\n"), std::string::npos);
  // Counted before the second Register below, which notifies again.
  ASSERT_EQ(Notified.size(), 1u);
  EXPECT_EQ(Notified[0], home.path());
  // A second extension adds its own glob to the same type.
  t.SetFileExtension("dat");
  ASSERT_TRUE(t.Register());
  EXPECT_TRUE(std::filesystem::exists(home / "mime/packages/marelog3-data-file-kvx.xml"));
  EXPECT_TRUE(std::filesystem::exists(home / "mime/packages/marelog3-data-file-dat.xml"));
}

TEST_F(NoDesktopTools, WithoutDDENoCommandKeysAreWritten) {
  TempDir home;
  TFileType t;
  t.DataHome = home.path();
  t.SetFileExtension("dat");
  t.SetOpenWith("/bin/marelog3");
  ASSERT_TRUE(t.Register());
  // The path is asked for after Register, since the file name comes from the description "dat
  // File" that Register filled in.
  const std::string desktop = ReadFileBytes(t.DesktopEntryFile());
  // The search covers the whole entry, so neither the program nor the description used here may
  // contain "DDE".
  EXPECT_EQ(desktop.find("DDE"), std::string::npos);
  EXPECT_NE(desktop.find("Name=Open\n"), std::string::npos);
  EXPECT_EQ(t.FileDescription(), "dat File");
}

TEST_F(NoDesktopTools, ProgramPathIsQuotedForTheExecKey) {
  TFileType t;
  t.SetFileExtension("dat");
  // The name holds the characters that need care: the percent sign is doubled, while the quote,
  // dollar and backtick each end up behind two backslashes in the file, written as four in the
  // literal below.
  t.SetOpenWith("/a/50%\"$x`/p");
  t.CompleteDefaults();
  // Quoting escapes become doubled backslashes under the string escape rule of desktop entries.
  EXPECT_NE(t.DesktopEntryText().find("Exec=\"/a/50%%\\\\\"\\\\$x\\\\`/p\" %f"), std::string::npos);
}

}  // namespace
