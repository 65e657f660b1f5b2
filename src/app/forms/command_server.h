#pragma once
// The running program's command channel: a local socket that only this user can reach. A second
// start of the program connects, sends command lines ("[DataFileOpen(file)]" ...) and exits.
#include <sys/types.h>

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// The per-user socket name: in the user's runtime folder, else in a private folder
// "marelog3-<uid>" of the temporary folder, created with mode 0700. Either folder must be a real
// folder (no link) of this user with mode 0700; empty when neither is, and the program then runs
// without a command channel.
QString DefaultCommandServerName();

// True when path is a folder, not a link, owned by this user with mode 0700.
bool IsPrivateFolder(const QString& path);
// True when name is a socket, not a link, owned by this user inside a private folder: only then
// does a second start send its file name there.
bool IsSafeCommandSocket(const QString& name);

// True when the peer of a connected local socket runs as this user.
bool PeerIsThisUser(qintptr socketDescriptor);

// The check that a file or peer owner is this user; tests replace it to stand for another user.
// An empty function restores the check against getuid().
void SetCommandChannelOwnerCheck(std::function<bool(uid_t)> check);

class TCommandServer : public QObject {
  Q_OBJECT
 public:
  explicit TCommandServer(QObject* parent = nullptr);
  // Listens under `name`; a stale socket left by a program that ended is removed first. False
  // when another running program already answers under that name or listening failed.
  bool Listen(const QString& name);
  QString ServerName() const;
  static constexpr qint64 kMaxRequestBytes = 64 * 1024;
  static constexpr int kRequestTimeoutMs = 5000;

 signals:
  // The lines of one request, from a connection of this user.
  void CommandsReceived(const QStringList& lines);

 private:
  void AcceptConnection();
  QLocalServer FServer;
};

// Sends the text to a program listening under `serverName`; true when it was delivered. Nothing
// is sent unless the socket is safe (IsSafeCommandSocket) and the listening program runs as this
// user.
bool SendCommandsToRunningInstance(const QString& serverName, const QString& text, int timeoutMs);
