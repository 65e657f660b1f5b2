#pragma once
// Sending an e-mail notice (acquisition errors, test messages). The main window holds one sender;
// until a working sender is installed every message fails with Error set.
#include <string>
#include <vector>

class TEMailSender {
 public:
  virtual ~TEMailSender() = default;
  virtual void SendEMail(const std::string& ToAddress, const std::string& Subject,
                         const std::vector<std::string>& Body, bool& Error) = 0;
  // Sends as SendEMail does and tells why the message was not sent (no mail program, its exit
  // status and its message): empty when it was sent. A sender that keeps no reason says so.
  virtual std::string SendEMailTellingWhy(const std::string& ToAddress, const std::string& Subject,
                                          const std::vector<std::string>& Body) {
    bool error = true;
    SendEMail(ToAddress, Subject, Body, error);
    return error ? "the e-mail sender gives no reason" : std::string();
  }
};

// The sender used before one is installed: nothing is sent, Error is set.
class TNoEMailSender : public TEMailSender {
 public:
  void SendEMail(const std::string&, const std::string&, const std::vector<std::string>&,
                 bool& Error) override {
    Error = true;
  }
  std::string SendEMailTellingWhy(const std::string&, const std::string&,
                                  const std::vector<std::string>&) override {
    return kNoEMailSender;
  }
  static constexpr const char* kNoEMailSender = "no e-mail sender is set up";
};

// A plain e-mail address: local part and domain of the usual letters, digits and marks, one '@',
// no blank, no control character, not starting with '-', at most 254 characters. Only such an
// address is handed to a mail program, so that none can be read as an option or a header.
bool IsPlainEMailAddress(const std::string& Address);

// The message a mail program reads: To, From (when given) and Subject headers, an empty line and
// the body lines, CR LF ended. Line breaks in the subject become blanks.
std::string ComposeEMailMessage(const std::string& ToAddress, const std::string& FromAddress,
                                const std::string& Subject, const std::vector<std::string>& Body);
