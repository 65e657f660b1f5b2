#include "app/forms/command_server.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#include "app/shell_commands.h"

QString DefaultCommandServerName() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) return runtime + "/marelog3-commands";
  return QDir::tempPath() + "/marelog3-commands-" + QString::number(::getuid());
}

bool PeerIsThisUser(qintptr socketDescriptor) {
  struct ucred cred {};
  socklen_t length = sizeof cred;
  if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) !=
      0)
    return false;
  return length == sizeof cred && cred.uid == ::getuid();
}

TCommandServer::TCommandServer(QObject* parent) : QObject(parent) {
  FServer.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&FServer, &QLocalServer::newConnection, this, &TCommandServer::AcceptConnection);
}

bool TCommandServer::Listen(const QString& name) {
  // Listening with access options replaces a socket file of the same name, so a live program is
  // looked for first; a socket left by one that ended does not answer and is removed.
  {
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) {
      probe.abort();
      return false;
    }
  }
  QLocalServer::removeServer(name);
  return FServer.listen(name);
}

QString TCommandServer::ServerName() const { return FServer.fullServerName(); }

void TCommandServer::AcceptConnection() {
  while (QLocalSocket* socket = FServer.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      continue;
    }
    auto buffer = std::make_shared<QByteArray>();
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
    timer->start(kRequestTimeoutMs);
    connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
      buffer->append(socket->readAll());
      if (buffer->size() > kMaxRequestBytes) {
        buffer->clear();
        socket->abort();
      }
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer, timer] {
      const bool complete = timer->isActive();
      timer->stop();
      buffer->append(socket->readAll());
      const QByteArray bytes =
          complete && buffer->size() <= kMaxRequestBytes ? *buffer : QByteArray();
      if (bytes.isEmpty()) return;
      QStringList lines;
      for (const std::string& line : SplitMacroLines(bytes.toStdString()))
        lines << QString::fromStdString(line);
      if (!lines.isEmpty()) emit CommandsReceived(lines);
    });
  }
}

bool SendCommandsToRunningInstance(const QString& serverName, const QString& text, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(timeoutMs)) return false;
  const QByteArray bytes = text.toUtf8() + "\n";
  if (socket.write(bytes) != bytes.size()) return false;
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}
