#include "app/forms/qt_settings_store.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <cerrno>
#include <charconv>
#include <mutex>

#include "datafiles/forms/data_file_host.h"
#include "types/console_text.h"

namespace {
std::mutex gPathMutex;
QString gSettingsFile;
}  // namespace

void SetProgramSettingsFile(const QString& fileName) {
  std::lock_guard lock(gPathMutex);
  gSettingsFile = fileName;
}

namespace {

// True when nothing is at the path or a regular file (a link to one counts): a folder, a FIFO or
// a device there is never opened, since reading one could block or never end.
bool SafeToRead(const QString& file) {
  struct stat st {};
  const QByteArray local = QFile::encodeName(file);
  if (::stat(local.constData(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

}  // namespace

std::unique_ptr<QSettings> OpenProgramSettings() {
  QString file;
  {
    std::lock_guard lock(gPathMutex);
    file = gSettingsFile;
  }
  if (file.isEmpty()) {
    file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Marelog3/Marelog3.conf";
  }
  if (SafeToRead(file)) return std::make_unique<QSettings>(file, QSettings::IniFormat);
  // The defaults apply; what is written goes to a private scratch file of these settings alone,
  // removed with them, so that no later opening reads it.
  static std::once_flag told;
  std::call_once(told, [&file] {
    qWarning("Marelog3: the settings path %s is not a regular file; defaults are used",
             ControlCharactersEscaped(QFile::encodeName(file).toStdString()).c_str());
  });
  auto scratch =
      std::make_unique<QTemporaryFile>(QDir::tempPath() + "/marelog3-settings-XXXXXX.conf");
  const bool made = scratch->open();
  auto settings =
      std::make_unique<QSettings>(made ? scratch->fileName() : QString(), QSettings::IniFormat);
  // A child goes after the settings' last write.
  scratch.release()->setParent(settings.get());
  // Whoever remembers an answer here is told that it is not kept.
  settings->setProperty(kSettingsStandInProperty, file);
  return settings;
}

QString TQtSettingsStore::Key(const std::string& group, const std::string& name) const {
  const QString n = QString::fromStdString(name);
  return group.empty() ? n : QString::fromStdString(group) + "/" + n;
}

TStoredValue TQtSettingsStore::Read(const std::string& group, const std::string& name) {
  const QString key = Key(group, name);
  if (!FSettings.contains(key)) return TStoredValue::Missing();
  const QVariant v = FSettings.value(key);
  switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
      return TStoredValue::OfText(v.toString().toStdString());
    case QMetaType::QStringList: {
      // A text holding commas, written by hand without quotes, comes back as a list.
      return TStoredValue::OfText(v.toStringList().join(", ").toStdString());
    }
    default:
      return TStoredValue::OfOther();
  }
}

void TQtSettingsStore::WriteText(const std::string& group, const std::string& name,
                                 const std::string& value) {
  FSettings.setValue(Key(group, name), QString::fromStdString(value));
}

void TQtSettingsStore::WriteInteger(const std::string& group, const std::string& name,
                                    std::int32_t value) {
  FSettings.setValue(Key(group, name), QString::number(value));
}

void TQtSettingsStore::WriteBool(const std::string& group, const std::string& name, bool value) {
  FSettings.setValue(Key(group, name), value ? QString("1") : QString("0"));
}

void TQtSettingsStore::WriteFloat(const std::string& group, const std::string& name, double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  FSettings.setValue(Key(group, name),
                     QString::fromLatin1(buffer, ec == std::errc() ? int(end - buffer) : 0));
}
