/*
 * Hands messages one at a time to an external mail program and turns the outcome into text. Both
 * public send methods take the mutex, call Send and keep its result in FLastError, where an empty
 * string means success. Send refuses bad addresses before it looks for a program, then starts it,
 * feeds it the composed message and judges the exit status.
 */
#include "app/forms/sendmail_sender.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

TSendmailEMailSender::TSendmailEMailSender(std::string Program, std::string FromAddress,
                                           int TimeoutMs)
    : FProgram(std::move(Program)), FFrom(std::move(FromAddress)), FTimeoutMs(TimeoutMs) {}

// A configured path is returned unchecked, so a wrong one shows up only when Send tries to start
// it.
std::string TSendmailEMailSender::Program() const {
  if (!FProgram.empty()) return FProgram;
  // Given a folder list, findExecutable looks in those folders only, so PATH needs the second
  // call.
  QString found = QStandardPaths::findExecutable(
      QStringLiteral("sendmail"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib")});
  if (found.isEmpty()) found = QStandardPaths::findExecutable(QStringLiteral("sendmail"));
  return found.toStdString();
}

void TSendmailEMailSender::SendEMail(const std::string& ToAddress, const std::string& Subject,
                                     const std::vector<std::string>& Body, bool& Error) {
  const std::lock_guard<std::mutex> lock(FSendMutex);
  FLastError = Send(ToAddress, Subject, Body);
  Error = !FLastError.empty();
}

std::string TSendmailEMailSender::SendEMailTellingWhy(const std::string& ToAddress,
                                                      const std::string& Subject,
                                                      const std::vector<std::string>& Body) {
  const std::lock_guard<std::mutex> lock(FSendMutex);
  FLastError = Send(ToAddress, Subject, Body);
  return FLastError;
}

std::string TSendmailEMailSender::Send(const std::string& ToAddress, const std::string& Subject,
                                       const std::vector<std::string>& Body) {
  if (!IsPlainEMailAddress(ToAddress)) return "Not a valid e-mail address: " + ToAddress;
  // An empty sender is allowed: it skips this check and leaves out -f below.
  if (!FFrom.empty() && !IsPlainEMailAddress(FFrom)) return "Not a valid sender address: " + FFrom;
  const std::string program = Program();
  if (program.empty()) return "No mail program (sendmail) found";
  // -i: a line of a single dot does not end the message.
  QStringList arguments{QStringLiteral("-i")};
  if (!FFrom.empty()) arguments << QStringLiteral("-f") << QString::fromStdString(FFrom);
  arguments << QString::fromStdString(ToAddress);
  QProcess process;
  // What the program says of a failure is kept for the reason; its output is not read.
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(QString::fromStdString(program), arguments, QIODevice::ReadWrite);
  // Each wait has its own limit. With the default 15000 ms, the three waits can add up to about 31
  // s, and the caller holds the mutex all that time.
  if (!process.waitForStarted(FTimeoutMs))
    return "The mail program " + program +
           " could not be started: " + process.errorString().toStdString();
  const std::string message = ComposeEMailMessage(ToAddress, FFrom, Subject, Body);
  process.write(message.data(), static_cast<qint64>(message.size()));
  // write() only queues the data; waitForFinished() sends it on. Closing the channel then gives
  // the program its end of input, without which a program that reads to the end would wait until
  // the time-out.
  process.closeWriteChannel();
  if (!process.waitForFinished(FTimeoutMs)) {
    process.kill();
    // Gives the killed process up to a second to end before the QProcess object is destroyed.
    process.waitForFinished(1000);
    return "The mail program " + program + " did not finish in time";
  }
  // The exit code means something only after a normal exit, so the status is tested first.
  if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
  // Its last words, on one line and of a bounded length.
  QString said = QString::fromLocal8Bit(process.readAllStandardError()).simplified();
  constexpr int kLongestMessage = 400;
  if (said.size() > kLongestMessage) said = said.right(kLongestMessage);
  std::string why = "The mail program " + program +
                    (process.exitStatus() != QProcess::NormalExit
                         ? std::string(" ended abnormally")
                         : " failed (exit code " + std::to_string(process.exitCode()) + ")");
  if (!said.isEmpty()) why += ": " + said.toStdString();
  return why;
}
