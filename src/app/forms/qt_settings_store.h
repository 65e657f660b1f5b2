#pragma once
// The program's settings file (QSettings, one group per settings key of the program) and the
// store that the core's settings rules read and write through.
#include <QSettings>
#include <QString>
#include <memory>

#include "app/main_window_settings.h"

// The settings file of the program: by default the user's "Marelog3/Marelog3.conf" in the config
// folder; SetProgramSettingsFile points every later OpenProgramSettings at another file (tests use
// a temporary folder), an empty name restores the default. A settings path that holds anything
// but a regular file (a folder, a FIFO, a device) is not read: the defaults apply.
void SetProgramSettingsFile(const QString& fileName);
std::unique_ptr<QSettings> OpenProgramSettings();

class TQtSettingsStore : public TSettingsStore {
 public:
  explicit TQtSettingsStore(QSettings& settings) : FSettings(settings) {}
  TStoredValue Read(const std::string& group, const std::string& name) override;
  void WriteText(const std::string& group, const std::string& name,
                 const std::string& value) override;
  void WriteInteger(const std::string& group, const std::string& name, std::int32_t value) override;
  void WriteBool(const std::string& group, const std::string& name, bool value) override;
  void WriteFloat(const std::string& group, const std::string& name, double value) override;

 private:
  QString Key(const std::string& group, const std::string& name) const;
  QSettings& FSettings;
};
