#include "app/forms/command_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QTest>
#include <filesystem>
#include <mutex>

#include "testing/qt_wait.h"
#include "testing/test_support.h"

namespace {
namespace fs = std::filesystem;
using marelog::testing::TempDir;

// Sets an environment variable (or removes it) for one test and restores it.
class TEnv {
 public:
  TEnv(const char* name, const QByteArray* value) : name_(name) {
    had_ = qEnvironmentVariableIsSet(name);
    old_ = qgetenv(name);
    if (value != nullptr) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }
  ~TEnv() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// Without a runtime folder the socket lives in a private folder of TMPDIR.
class CommandChannel : public ::testing::Test {
 protected:
  CommandChannel()
      : tmp(Dir.path().string().c_str()),
        runtime("XDG_RUNTIME_DIR", nullptr),
        tmpdir("TMPDIR", &tmp) {}
  ~CommandChannel() override { SetCommandChannelOwnerCheck(nullptr); }
  fs::path Fallback() const { return Dir / ("marelog3-" + std::to_string(::getuid())); }

  TempDir Dir;
  QByteArray tmp;
  TEnv runtime;
  TEnv tmpdir;
};

std::mutex messagesMutex;
QStringList* messages = nullptr;

void Collect(QtMsgType, const QMessageLogContext&, const QString& text) {
  std::lock_guard<std::mutex> lock(messagesMutex);
  if (messages != nullptr) messages->append(text);
}

}  // namespace

TEST_F(CommandChannel, FallbackFolderIsMadePrivateAndCheckedEachTime) {
  const QString name = DefaultCommandServerName();
  EXPECT_EQ(name.toStdString(), (Fallback() / "commands").string());
  struct stat st {};
  ASSERT_EQ(::lstat(Fallback().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A folder others may enter, a link in its place, or a folder of another user: no channel.
  fs::permissions(Fallback(), fs::perms(0755));
  EXPECT_TRUE(DefaultCommandServerName().isEmpty());
  fs::remove(Fallback());
  fs::create_directory(Dir / "elsewhere");
  fs::permissions(Dir / "elsewhere", fs::perms(0700));
  fs::create_directory_symlink(Dir / "elsewhere", Fallback());
  EXPECT_TRUE(DefaultCommandServerName().isEmpty());
  fs::remove(Fallback());
  SetCommandChannelOwnerCheck([](uid_t) { return false; });
  EXPECT_TRUE(DefaultCommandServerName().isEmpty());
  SetCommandChannelOwnerCheck(nullptr);
  EXPECT_FALSE(DefaultCommandServerName().isEmpty());

  // A runtime folder is used when it is private, passed over when not.
  fs::create_directory(Dir / "run");
  fs::permissions(Dir / "run", fs::perms(0700));
  const QByteArray run = QByteArray::fromStdString((Dir / "run").string());
  TEnv runtimeSet("XDG_RUNTIME_DIR", &run);
  EXPECT_EQ(DefaultCommandServerName().toStdString(), (Dir / "run" / "marelog3-commands").string());
  fs::permissions(Dir / "run", fs::perms(0777));
  EXPECT_EQ(DefaultCommandServerName().toStdString(), (Fallback() / "commands").string());
}

// A second start sends its file name only to a socket of this user in a private folder, served
// by a program of this user.
TEST_F(CommandChannel, ASecondStartSendsNothingToAnotherUsersSocket) {
  const QString name = DefaultCommandServerName();
  ASSERT_FALSE(name.isEmpty());
  TCommandServer server;
  ASSERT_TRUE(server.Listen(name));
  QStringList received;
  QObject::connect(&server, &TCommandServer::CommandsReceived,
                   [&](const QStringList& lines) { received << lines; });

  // The socket stands for one of another user.
  SetCommandChannelOwnerCheck([](uid_t owner) { return owner != ::getuid(); });
  EXPECT_FALSE(IsSafeCommandSocket(name));
  EXPECT_FALSE(SendCommandsToRunningInstance(name, "[DataFileOpen(/home/me/secret.dat)]", 1000));
  SetCommandChannelOwnerCheck(nullptr);
  if (::geteuid() == 0) {
    // Run as root, the test can make the socket really belong to another user.
    const QByteArray local = name.toLocal8Bit();
    ASSERT_EQ(::chown(local.constData(), 65534, 65534), 0);
    EXPECT_FALSE(SendCommandsToRunningInstance(name, "[DataFileOpen(/home/me/secret.dat)]", 1000));
    ASSERT_EQ(::chown(local.constData(), ::getuid(), ::getgid()), 0);
  }
  // The same socket in a folder others can enter.
  fs::permissions(Fallback(), fs::perms(0711));
  EXPECT_FALSE(SendCommandsToRunningInstance(name, "[DataFileOpen(/home/me/secret.dat)]", 1000));
  fs::permissions(Fallback(), fs::perms(0700));
  QTest::qWait(200);
  EXPECT_TRUE(received.isEmpty());

  // Everything this user's own: delivered.
  ASSERT_TRUE(SendCommandsToRunningInstance(name, "[DataFileOpen(/home/me/a.dat)]", 3000));
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !received.isEmpty(); }, "the delivered commands"));
  EXPECT_EQ(received, QStringList{"[DataFileOpen(/home/me/a.dat)]"});
}

// Connections that end early, or send too much, are closed without log messages.
TEST_F(CommandChannel, AbortedConnectionsAreClosedQuietly) {
  const QString name = DefaultCommandServerName();
  TCommandServer server;
  ASSERT_TRUE(server.Listen(name));
  QStringList log;
  {
    std::lock_guard<std::mutex> lock(messagesMutex);
    messages = &log;
  }
  const QtMessageHandler previous = qInstallMessageHandler(Collect);
  for (int round = 0; round < 3; ++round) {
    QLocalSocket client;
    client.connectToServer(name);
    ASSERT_TRUE(client.waitForConnected(2000));
    if (round == 1) client.write("[DataFile");
    if (round == 2) client.write(QByteArray(TCommandServer::kMaxRequestBytes + 10, 'x'));
    client.waitForBytesWritten(1000);
    QTest::qWait(50);
    client.abort();
    QTest::qWait(100);
  }
  qInstallMessageHandler(previous);
  {
    std::lock_guard<std::mutex> lock(messagesMutex);
    messages = nullptr;
  }
  EXPECT_TRUE(log.isEmpty()) << log.join("\n").toStdString();
}
