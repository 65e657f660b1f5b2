/*
 * Hands command lines from a newly started program to one already running for the same user, over
 * a local socket. The sender checks the socket's folder, file and peer, writes the text and
 * disconnects. The server checks the peer, gathers bytes until the disconnect, which marks the end
 * of the request, and emits the lines as one signal. Both ends use the same replaceable owner
 * check.
 */
#include "app/forms/command_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <memory>

#include "app/shell_commands.h"

namespace {

std::function<bool(uid_t)>& OwnerCheck() {
  static std::function<bool(uid_t)> check;
  return check;
}

bool OwnedByThisUser(uid_t owner) {
  const auto& check = OwnerCheck();
  // Without a replacement check, the owner must equal the real user id of this process. Setting an
  // empty function brings this rule back.
  return check ? check(owner) : owner == ::getuid();
}

}  // namespace

void SetCommandChannelOwnerCheck(std::function<bool(uid_t)> check) {
  OwnerCheck() = std::move(check);
}

bool IsPrivateFolder(const QString& path) {
  struct stat st {};
  const QByteArray local = QFile::encodeName(path);
  // lstat does not follow links, so a symbolic link to a folder is refused. The mode must be
  // exactly 0700: a folder with 0750 fails.
  return !local.isEmpty() && ::lstat(local.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
         OwnedByThisUser(st.st_uid) && (st.st_mode & 0777) == 0700;
}

bool IsSafeCommandSocket(const QString& name) {
  const QFileInfo info(name);
  if (!info.isAbsolute() || !IsPrivateFolder(info.absolutePath())) return false;
  struct stat st {};
  const QByteArray local = QFile::encodeName(name);
  return ::lstat(local.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && OwnedByThisUser(st.st_uid);
}

QString DefaultCommandServerName() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && IsPrivateFolder(runtime)) {
    return runtime + "/marelog3-commands";
  }
  // The fallback lives in the world-writable temporary folder: another user may have made the
  // name first, so it is used only when it is this user's own private folder.
  const QString folder = QDir::tempPath() + "/marelog3-" + QString::number(::getuid());
  (void)::mkdir(QFile::encodeName(folder).constData(), 0700);
  // The result of mkdir is ignored because the folder may exist from an earlier run; this check
  // decides for new and old folders alike. An empty name means there is no usable place.
  if (!IsPrivateFolder(folder)) return {};
  return folder + "/commands";
}

bool PeerIsThisUser(qintptr socketDescriptor) {
  // The kernel supplies the peer's user id, so it does not rely on anything the peer sends.
  struct ucred cred {};
  socklen_t length = sizeof cred;
  if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) !=
      0)
    return false;
  return length == sizeof cred && OwnedByThisUser(cred.uid);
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
    // deleteLater acts only once control is back in the event loop, so the second disconnected
    // handler below can still use the socket.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      continue;
    }
    // Shared by the two handlers below and freed with the last of them.
    auto buffer = std::make_shared<QByteArray>();
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
    timer->start(kRequestTimeoutMs);
    connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
      buffer->append(socket->readAll());
      if (buffer->size() > kMaxRequestBytes) {
        // Cleared before the abort, because the abort can run the disconnected handler at once,
        // and that handler must find nothing to pass on.
        buffer->clear();
        socket->abort();
      }
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer, timer] {
      // A single-shot timer is inactive once it has fired, so an inactive timer here means the
      // request ran out of time and is dropped, even if some bytes arrived.
      const bool complete = timer->isActive();
      timer->stop();
      // An aborted or closed connection has no device to read from any more.
      if (socket->isOpen() && socket->bytesAvailable() > 0) buffer->append(socket->readAll());
      // The size is tested again because the last read above may have gone over the limit.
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

// True means the whole text was written, not that the commands were carried out. The timeout
// applies to each wait separately, so the call can last longer than timeoutMs.
bool SendCommandsToRunningInstance(const QString& serverName, const QString& text, int timeoutMs) {
  if (!IsSafeCommandSocket(serverName)) return false;
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(timeoutMs)) return false;
  if (!PeerIsThisUser(socket.socketDescriptor())) {
    socket.abort();
    return false;
  }
  const QByteArray bytes = text.toUtf8() + "\n";
  if (socket.write(bytes) != bytes.size()) return false;
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}
