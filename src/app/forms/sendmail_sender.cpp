#include "app/forms/sendmail_sender.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

TSendmailEMailSender::TSendmailEMailSender(std::string Program, std::string FromAddress,
                                           int TimeoutMs)
    : FProgram(std::move(Program)), FFrom(std::move(FromAddress)), FTimeoutMs(TimeoutMs) {}

std::string TSendmailEMailSender::Program() const {
  if (!FProgram.empty()) return FProgram;
  QString found = QStandardPaths::findExecutable(
      QStringLiteral("sendmail"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib")});
  if (found.isEmpty()) found = QStandardPaths::findExecutable(QStringLiteral("sendmail"));
  return found.toStdString();
}

void TSendmailEMailSender::SendEMail(const std::string& ToAddress, const std::string& Subject,
                                     const std::vector<std::string>& Body, bool& Error) {
  const std::lock_guard<std::mutex> lock(FSendMutex);
  Error = true;
  FLastError.clear();
  if (!IsPlainEMailAddress(ToAddress)) {
    FLastError = "Not a valid e-mail address: " + ToAddress;
    return;
  }
  if (!FFrom.empty() && !IsPlainEMailAddress(FFrom)) {
    FLastError = "Not a valid sender address: " + FFrom;
    return;
  }
  const std::string program = Program();
  if (program.empty()) {
    FLastError = "No mail program (sendmail) found";
    return;
  }
  // -i: a line of a single dot does not end the message.
  QStringList arguments{QStringLiteral("-i")};
  if (!FFrom.empty()) arguments << QStringLiteral("-f") << QString::fromStdString(FFrom);
  arguments << QString::fromStdString(ToAddress);
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(QString::fromStdString(program), arguments, QIODevice::ReadWrite);
  if (!process.waitForStarted(FTimeoutMs)) {
    FLastError = "The mail program could not be started: " + process.errorString().toStdString();
    return;
  }
  const std::string message = ComposeEMailMessage(ToAddress, FFrom, Subject, Body);
  process.write(message.data(), static_cast<qint64>(message.size()));
  process.closeWriteChannel();
  if (!process.waitForFinished(FTimeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    FLastError = "The mail program did not finish in time";
    return;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    FLastError = "The mail program failed (exit code " + std::to_string(process.exitCode()) + ")";
    return;
  }
  Error = false;
}
