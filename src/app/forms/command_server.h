#pragma once
// The running program's command channel: a local socket that only this user can reach. A second
// start of the program connects, sends command lines ("[DataFileOpen(file)]" ...) and exits.
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

// The per-user socket name: in the user's runtime folder (mode 0700), else in the temporary
// folder with the user id in the name.
QString DefaultCommandServerName();

// True when the peer of a connected local socket runs as this user.
bool PeerIsThisUser(qintptr socketDescriptor);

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

// Sends the text to a program listening under `serverName`; true when it was delivered.
bool SendCommandsToRunningInstance(const QString& serverName, const QString& text, int timeoutMs);
