/*
 * Turns the properties of a TFileType into two files under the user's data folder and has the
 * desktop reread them. Register drives the path: CompleteDefaults fills and checks the properties,
 * the path methods derive file names from them through Slug, the text methods build the contents
 * through the escaping helpers, and the notifier runs last, once both files exist. The notifier is
 * one process-wide function guarded by a mutex; everything else belongs to the object. Failures
 * reach the caller as exceptions, except those of the database tools.
 */
#include "ui/file_type_registration.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#include "types/atomic_file.h"
#include "types/errors.h"

extern char** environ;

namespace {
std::mutex& NotifierMutex() {
  static std::mutex m;
  return m;
}

// Blocks until the tool ends, so the child is reaped and the next tool starts after it. A tool
// that cannot be started is skipped, and the exit status is not looked at.
void RunTool(const char* tool, const std::string& argument) {
  std::vector<char*> argv{const_cast<char*>(tool), const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, tool, nullptr, nullptr, argv.data(), environ) != 0) return;
  int status = 0;
  // A signal can interrupt the wait with EINTR; without the retry the child would stay unreaped.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void DefaultNotifier(const std::filesystem::path& dataHome) {
  RunTool("update-mime-database", (dataHome / "mime").string());
  RunTool("update-desktop-database", (dataHome / "applications").string());
}

// Hold NotifierMutex while using the returned reference, since the setter may replace the function
// from another thread.
TFileType::TNotifier& Notifier() {
  static TFileType::TNotifier notifier = DefaultNotifier;
  return notifier;
}

// Lower-case letters, digits and '-' only, so that the text can be part of a file and type name.
std::string Slug(const std::string& text) {
  std::string s;
  for (unsigned char c : text) {
    if (std::isalnum(c))
      s += static_cast<char>(std::tolower(c));
    else if (!s.empty() && s.back() != '-')
      s += '-';
  }
  while (!s.empty() && s.back() == '-') s.pop_back();
  // A text without letters or digits, such as "***", would otherwise give an empty name.
  return s.empty() ? "file" : s;
}

std::string XmlEscaped(const std::string& text) {
  std::string s;
  for (char c : text) {
    switch (c) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      default:
        s += c;
    }
  }
  return s;
}

// A value of a desktop entry: no line breaks, backslash escaped.
std::string DesktopValue(const std::string& text) {
  std::string s;
  for (char c : text) {
    if (c == '\n')
      s += "\\n";
    else if (c == '\r')
      s += "\\r";
    else if (c == '\\')
      s += "\\\\";
    else
      s += c;
  }
  return s;
}

// One argument of the Exec key, quoted as the desktop entry rules ask.
std::string ExecArgument(const std::string& text) {
  std::string s = "\"";
  for (char c : text) {
    // Two escape layers apply: the quoting here, then the string escape in DesktopValue, which
    // must come last. So $ becomes \$ and then \\$, while a percent sign is doubled so that it is
    // not read as a field code.
    if (c == '"' || c == '`' || c == '$' || c == '\\') s += '\\';
    if (c == '%') s += '%';
    s += c;
  }
  s += '"';
  return DesktopValue(s);
}
}  // namespace

void TFileType::SetFileExtension(const std::string& value) {
  // An empty value stays empty instead of becoming ".", so CompleteDefaults can still report it as
  // missing.
  FFileExtension = (!value.empty() && value[0] != '.') ? "." + value : value;
}

// Defaults are stored in the fields, so they stick: after "dat" has given "dat File", a later
// change of extension keeps that description. The extension check must precede substr(1), which
// throws on an empty string.
void TFileType::CompleteDefaults() {
  if (FFileExtension.empty()) throw EMarelogError("TFileType.FileExtension has not been set");
  if (FFileDescription.empty()) FFileDescription = FFileExtension.substr(1) + " File";
  if (FOpenWith.empty()) throw EMarelogError("TFileType.OpenWith has not been set");
  if (FOpenAction.empty()) FOpenAction = "Open";
  if (FOpenActionDescription.empty()) FOpenActionDescription = "&" + FOpenAction;
  if (FUseDDE) {
    if (FDDEMessage.empty()) FDDEMessage = "[Open(%1)]";
    if (FDDEApplication.empty()) {
      std::string name = FOpenWith;
      if (std::size_t sep = name.find_last_of("/\\"); sep != std::string::npos)
        name.erase(0, sep + 1);
      // "/opt/bin/Prog.exe" has become "Prog.exe" and now gives "Prog"; a dot in first place is
      // kept, so ".prog" stays whole.
      if (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
      FDDEApplication = name;
    }
    if (FDDETopic.empty()) FDDETopic = "Server";
  }
}

std::filesystem::path TFileType::ResolvedDataHome() const {
  if (!DataHome.empty()) return DataHome;
  // A relative XDG_DATA_HOME is ignored and HOME is tried next.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share";
  throw EFileIOError("No folder for the file associations of this user");
}

std::string TFileType::MimeTypeName() const { return "application/x-" + Slug(FFileDescription); }

std::filesystem::path TFileType::MimePackageFile() const {
  // The extension is part of the name so that several extensions can share one description without
  // overwriting each other's package; the desktop entry is named by the description alone and is
  // rewritten.
  return ResolvedDataHome() / "mime" / "packages" /
         (Slug(FFileDescription) + "-" + Slug(FFileExtension) + ".xml");
}

std::filesystem::path TFileType::DesktopEntryFile() const {
  return ResolvedDataHome() / "applications" / (Slug(FFileDescription) + ".desktop");
}

std::string TFileType::MimePackageText() const {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"" +
         XmlEscaped(MimeTypeName()) +
         "\">\n"
         "    <comment>" +
         XmlEscaped(FFileDescription) +
         "</comment>\n"
         "    <glob pattern=\"*" +
         XmlEscaped(FFileExtension) +
         "\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

std::string TFileType::DesktopEntryText() const {
  std::string name = FOpenActionDescription;
  std::string shown;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Drops the mnemonic mark: "&Open" shows as "Open". Of a doubled mark the first is kept and
    // the second dropped, so "Cut && Paste" shows as "Cut & Paste".
    if (name[i] == '&' && i + 1 < name.size() && name[i + 1] != '&') continue;
    shown += name[i];
  }
  // %f stands outside the quoted program so that the desktop replaces it with the file. NoDisplay
  // keeps the entry out of menus while it can still open files.
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      DesktopValue(shown) +
      "\n"
      "Comment=" +
      DesktopValue(FFileDescription) +
      "\n"
      "Exec=" +
      ExecArgument(FOpenWith) +
      " %f\n"
      "Icon=" +
      DesktopValue(FOpenWith) +
      "\n"
      "MimeType=" +
      MimeTypeName() +
      ";\n"
      "NoDisplay=true\n"
      "X-Marelog3-Verb=" +
      DesktopValue(FOpenAction) + "\n";
  if (FUseDDE) {
    text += "X-Marelog3-DDEMessage=" + DesktopValue(FDDEMessage) + "\n";
    text += "X-Marelog3-DDEApplication=" + DesktopValue(FDDEApplication) + "\n";
    text += "X-Marelog3-DDEIfExec=" + DesktopValue(FDDEApplicationNotRunning) + "\n";
    text += "X-Marelog3-DDETopic=" + DesktopValue(FDDETopic) + "\n";
  }
  return text;
}

bool TFileType::Register() {
  // Must run first, because both file names are derived from the description it may fill in.
  CompleteDefaults();
  const std::filesystem::path mime = MimePackageFile();
  const std::filesystem::path desktop = DesktopEntryFile();
  std::error_code ec;
  std::filesystem::create_directories(mime.parent_path(), ec);
  if (ec) throw EFileIOError("Cannot create folder " + mime.parent_path().string());
  std::filesystem::create_directories(desktop.parent_path(), ec);
  if (ec) throw EFileIOError("Cannot create folder " + desktop.parent_path().string());
  WriteFileAtomically(mime, MimePackageText());
  WriteFileAtomically(desktop, DesktopEntryText());
  TNotifier notifier;
  {
    // Copied under the lock but called after its release, so a slow notifier does not hold up
    // other threads and one that calls the setter does not deadlock.
    std::lock_guard lock(NotifierMutex());
    notifier = Notifier();
  }
  if (notifier) notifier(ResolvedDataHome());
  return true;
}

void TFileType::SetAssociationsChangedNotifier(TNotifier notifier) {
  std::lock_guard lock(NotifierMutex());
  // An empty function restores the default, which is how a temporary notifier is taken out again.
  Notifier() = notifier ? std::move(notifier) : TNotifier(DefaultNotifier);
}
