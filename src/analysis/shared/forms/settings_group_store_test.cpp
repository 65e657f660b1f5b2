#include "analysis/shared/forms/settings_group_store.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "testing/test_support.h"

namespace {
using marelog::testing::TempDir;

std::unique_ptr<QSettings> SettingsAt(const TempDir& dir) {
  return std::make_unique<QSettings>(QString::fromStdString((dir / "s.conf").string()),
                                     QSettings::IniFormat);
}
}  // namespace

// Values go to and come from their own group only; what another group holds is not seen.
TEST(SettingsGroupStore, KeepsEachGroupApart) {
  TempDir dir;
  {
    TSettingsGroupStore a(SettingsAt(dir), "Alpha");
    TSettingsGroupStore b(SettingsAt(dir), "Beta");
    a.Write("Density", "1025");
    a.Sync();
    b.Write("Density", "1000");
    b.Sync();
  }
  auto raw = SettingsAt(dir);
  EXPECT_EQ(raw->value("Alpha/Density").toString(), "1025");
  EXPECT_EQ(raw->value("Beta/Density").toString(), "1000");
  TSettingsGroupStore a(SettingsAt(dir), "Alpha");
  EXPECT_EQ(a.Read("Density"), std::optional<std::string>("1025"));
  EXPECT_EQ(a.Read("Missing"), std::nullopt);
  TSettingsGroupStore c(SettingsAt(dir), "Gamma");
  EXPECT_EQ(c.Read("Density"), std::nullopt);
}

// A list stored under a name (a hand-edited file with commas) reads as a text no option
// parses, so its reader keeps the default instead of taking the first item.
TEST(SettingsGroupStore, AListReadsAsNoValidText) {
  TempDir dir;
  SettingsAt(dir)->setValue("Alpha/Names", QStringList{"a", "b"});
  TSettingsGroupStore a(SettingsAt(dir), "Alpha");
  EXPECT_EQ(a.Read("Names"), std::optional<std::string>("\x01"));
}

// Without a settings file nothing is read and writing does nothing (no crash).
TEST(SettingsGroupStore, WithoutSettingsReadsNothing) {
  TSettingsGroupStore none(nullptr, "Alpha");
  none.Write("Density", "1025");
  none.Sync();
  EXPECT_EQ(none.Read("Density"), std::nullopt);
}
