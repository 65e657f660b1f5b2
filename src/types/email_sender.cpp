/*
 * Decides whether an address is plain enough to hand to a mail program, and builds the message
 * text such a program reads. ComposeEMailMessage strips line breaks from the subject and body but
 * writes both addresses unchanged, so callers need to pass those through IsPlainEMailAddress
 * first.
 */
#include "types/email_sender.h"

#include <algorithm>
#include <string_view>

namespace {
bool LocalChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+/=?^_`{|}~.-").find(static_cast<char>(c)) !=
         std::string_view::npos;
}
bool DomainChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return text;
}
}  // namespace

bool IsPlainEMailAddress(const std::string& Address) {
  if (Address.empty() || Address.size() > 254 || Address.front() == '-') return false;
  const auto at = Address.find('@');
  // Rejects a missing '@', an empty part on either side and a second '@'.
  if (at == std::string::npos || at == 0 || at + 1 >= Address.size() ||
      Address.find('@', at + 1) != std::string::npos) {
    return false;
  }
  const std::string_view local(Address.data(), at);
  const std::string_view domain(Address.data() + at + 1, Address.size() - at - 1);
  if (local.size() > 64) return false;
  if (!std::all_of(local.begin(), local.end(), [](char c) { return LocalChar(c); })) return false;
  if (!std::all_of(domain.begin(), domain.end(), [](char c) { return DomainChar(c); })) {
    return false;
  }
  // Calling front() and back() is defined here only because the '@' test left both parts
  // non-empty.
  for (std::string_view part : {local, domain}) {
    if (part.front() == '.' || part.back() == '.' || part.find("..") != std::string_view::npos) {
      return false;
    }
  }
  return domain.front() != '-' && domain.back() != '-';
}

std::string ComposeEMailMessage(const std::string& ToAddress, const std::string& FromAddress,
                                const std::string& Subject, const std::vector<std::string>& Body) {
  std::string m = "To: " + ToAddress + "\r\n";
  if (!FromAddress.empty()) m += "From: " + FromAddress + "\r\n";
  m += "Subject: " + OneLine(Subject) + "\r\n";
  // The second CR LF is the empty line that ends the headers; whatever follows is body.
  m += "Content-Type: text/plain; charset=UTF-8\r\n\r\n";
  for (const auto& line : Body) {
    // A body line breaks only where the lines do.
    std::string l = line;
    // LF is dropped and CR becomes a blank, so a CR LF pair leaves one blank here, against two in
    // OneLine.
    l.erase(std::remove(l.begin(), l.end(), '\n'), l.end());
    for (char& c : l) {
      if (c == '\r') c = ' ';
    }
    m += l + "\r\n";
  }
  return m;
}
