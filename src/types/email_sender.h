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
};

// The sender used before one is installed: nothing is sent, Error is set.
class TNoEMailSender : public TEMailSender {
 public:
  void SendEMail(const std::string&, const std::string&, const std::vector<std::string>&,
                 bool& Error) override {
    Error = true;
  }
};
