#pragma once
// E-mail through the system's mail program: "sendmail" is started directly with an argument
// vector (never through a shell), the recipient as its one address argument, and reads the
// message from its standard input. Recipient and sender must be plain addresses, so that neither
// can become an option of the program. A program that cannot be started, does not finish within
// the time-out or ends with a non-zero code sets Error; the reason names the code and what the
// program wrote to its standard error.
#include <mutex>
#include <string>
#include <vector>

#include "types/email_sender.h"

class TSendmailEMailSender : public TEMailSender {
 public:
  // Program: the mail program's path; empty finds "sendmail" in /usr/sbin, /usr/lib and PATH.
  explicit TSendmailEMailSender(std::string Program = {}, std::string FromAddress = {},
                                int TimeoutMs = 15000);
  void SendEMail(const std::string& ToAddress, const std::string& Subject,
                 const std::vector<std::string>& Body, bool& Error) override;
  std::string SendEMailTellingWhy(const std::string& ToAddress, const std::string& Subject,
                                  const std::vector<std::string>& Body) override;
  // Why the last message failed (empty after a success).
  const std::string& LastError() const { return FLastError; }
  std::string Program() const;

 private:
  // Sends the message; the reason of a failure, empty when it was sent. FSendMutex held.
  std::string Send(const std::string& ToAddress, const std::string& Subject,
                   const std::vector<std::string>& Body);
  std::string FProgram, FFrom, FLastError;
  int FTimeoutMs;
  // One message at a time: the run's notices (GUI thread) and the options' test e-mail (a
  // worker thread) may send at once.
  std::mutex FSendMutex;
};
