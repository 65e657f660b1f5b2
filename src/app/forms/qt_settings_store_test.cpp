#include "app/forms/qt_settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/test_support.h"

namespace {
namespace fs = std::filesystem;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

struct TSettingsFileReset {
  ~TSettingsFileReset() { SetProgramSettingsFile({}); }
};

}  // namespace

// A settings path that holds a folder or a FIFO is not read (a FIFO would block the start):
// every value is missing, so the defaults apply.
TEST(ProgramSettingsFile, OnlyARegularFileIsRead) {
  TempDir dir;
  const TSettingsFileReset reset;
  const auto regular = dir / "Marelog3.conf";
  WriteFileBytes(regular, "[General]\nKVXFormat=2\n");
  const auto fifo = dir / "fifo.conf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "folder.conf");
  const auto link = dir / "link.conf";
  fs::create_symlink(regular, link);

  for (const auto& [path, readable] :
       {std::pair{regular, true}, std::pair{link, true}, std::pair{fifo, false},
        std::pair{dir / "folder.conf", false}}) {
    SCOPED_TRACE(path.string());
    SetProgramSettingsFile(QString::fromStdString(path.string()));
    auto settings = OpenProgramSettings();
    TQtSettingsStore store(*settings);
    const TStoredValue v = store.Read("", "KVXFormat");
    if (readable) {
      EXPECT_EQ(v.Text, "2");
    } else {
      EXPECT_EQ(v.Kind, TStoredValue::TKind::Missing);
    }
  }
  // What is written then goes elsewhere; the FIFO and the folder stay as they were.
  SetProgramSettingsFile(QString::fromStdString(fifo.string()));
  {
    auto settings = OpenProgramSettings();
    TQtSettingsStore store(*settings);
    store.WriteInteger("", "KVXFormat", 1);
    settings->sync();
  }
  // Nor does a later opening read it: the defaults still apply.
  {
    auto settings = OpenProgramSettings();
    TQtSettingsStore store(*settings);
    EXPECT_EQ(store.Read("", "KVXFormat").Kind, TStoredValue::TKind::Missing);
  }
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(fs::is_directory(dir / "folder.conf"));
}
