#pragma once
// One file association of the desktop: an extension, its description, the program that opens it,
// the verb and the command that hands the file to the running program. Register writes it for the
// current user as a shared-mime-info package (the extension's glob under the type named by the
// description) and a freedesktop desktop entry (the description's verb and command), then tells
// the desktop that associations changed. A registered association is never removed.
#include <filesystem>
#include <functional>
#include <string>

class TFileType {
 public:
  const std::string& FileExtension() const { return FFileExtension; }
  // Stored with a '.' in front when the value does not begin with one.
  void SetFileExtension(const std::string& value);
  const std::string& FileDescription() const { return FFileDescription; }
  void SetFileDescription(const std::string& v) { FFileDescription = v; }
  const std::string& OpenWith() const { return FOpenWith; }
  void SetOpenWith(const std::string& v) { FOpenWith = v; }
  const std::string& OpenAction() const { return FOpenAction; }
  void SetOpenAction(const std::string& v) { FOpenAction = v; }
  const std::string& OpenActionDescription() const { return FOpenActionDescription; }
  void SetOpenActionDescription(const std::string& v) { FOpenActionDescription = v; }
  bool UseDDE() const { return FUseDDE; }
  void SetUseDDE(bool v) { FUseDDE = v; }
  const std::string& DDEMessage() const { return FDDEMessage; }
  void SetDDEMessage(const std::string& v) { FDDEMessage = v; }
  const std::string& DDEApplication() const { return FDDEApplication; }
  void SetDDEApplication(const std::string& v) { FDDEApplication = v; }
  const std::string& DDEApplicationNotRunning() const { return FDDEApplicationNotRunning; }
  void SetDDEApplicationNotRunning(const std::string& v) { FDDEApplicationNotRunning = v; }
  const std::string& DDETopic() const { return FDDETopic; }
  void SetDDETopic(const std::string& v) { FDDETopic = v; }

  // The user's data folder under which "mime/packages" and "applications" lie; empty means
  // $XDG_DATA_HOME or ~/.local/share.
  std::filesystem::path DataHome;

  // Fills the defaults: description "<ext without dot> File", verb "Open", verb text "&" + verb,
  // and with UseDDE the message "[Open(%1)]", the application (program file name without
  // extension) and the topic "Server". Raises EMarelogError "TFileType.FileExtension has not
  // been set" or "TFileType.OpenWith has not been set".
  void CompleteDefaults();
  // Writes the association; true when written. Raises on a missing required property or a failed
  // write (EFileIOError).
  bool Register();

  // The files Register writes, for the current property values.
  std::filesystem::path MimePackageFile() const;
  std::filesystem::path DesktopEntryFile() const;
  // The shared-mime-info type that stands for the description, e.g.
  // "application/x-marelog3-data-file" for "Marelog3 Data File".
  std::string MimeTypeName() const;
  std::string MimePackageText() const;
  std::string DesktopEntryText() const;

  // Called after every registration with the data folder; the default runs the desktop's
  // database tools on it (without a shell) and ignores their failures.
  using TNotifier = std::function<void(const std::filesystem::path& dataHome)>;
  static void SetAssociationsChangedNotifier(TNotifier notifier);

 private:
  std::filesystem::path ResolvedDataHome() const;
  std::string FFileExtension;
  std::string FFileDescription;
  std::string FOpenWith;
  std::string FOpenAction;
  std::string FOpenActionDescription;
  bool FUseDDE = false;
  std::string FDDEMessage;
  std::string FDDEApplication;
  std::string FDDEApplicationNotRunning;
  std::string FDDETopic;
};
