/*
 * Tests the address check with a table of accepted and refused addresses plus two length limits,
 * then compares a composed message byte for byte. The hostile cases try to pass an option, an
 * extra argument or a further header through an address or subject.
 */
#include "types/email_sender.h"

#include <gtest/gtest.h>

namespace {

TEST(EMailAddress, OnlyPlainAddressesPass) {
  struct Case {
    const char* address;
    bool plain;
  };
  const Case cases[] = {
      {"lab@example.org", true},
      {"first.last+flume@hydro-lab.example.com", true},
      {"o'brien@example.ie", true},
      {"", false},
      {"no-at-sign", false},
      {"@example.org", false},
      {"lab@", false},
      {"a@b@example.org", false},
      {"-oQ/tmp/x@example.org", false},        // read as an option
      {"lab@example.org -t", false},           // a blank splits it
      {"lab@example.org\nBcc: x@y.z", false},  // a header smuggled in
      {"lab@-example.org", false},
      {"lab.@example.org", false},
      {"la..b@example.org", false},
      {"lab@exa mple.org", false},
      {"lab@example..org", false},
      {"l\xC3\xA4"
       "b@example.org",
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainEMailAddress(c.address), c.plain) << c.address;
  // One letter over the 64 allowed for the local part; at 77 characters the whole address is well
  // within 254, so only the local limit can refuse it.
  EXPECT_FALSE(IsPlainEMailAddress(std::string(65, 'a') + "@example.org"));
  // 266 characters in all, over the limit of 254.
  EXPECT_FALSE(IsPlainEMailAddress("a@" + std::string(260, 'b') + ".org"));
}

TEST(EMailAddress, MessageHeadersCannotBeExtendedThroughTheSubjectOrBody) {
  const std::string m = ComposeEMailMessage("lab@example.org", "daq@example.org",
                                            "2 new errors\r\nBcc: other@example.org",
                                            {"line one", "line\r\ntwo", "."});
  // CR and LF each turn into a blank in the subject, hence two before "Bcc:", while the body's
  // pair leaves one. A lone "." passes unchanged.
  EXPECT_EQ(m,
            "To: lab@example.org\r\nFrom: daq@example.org\r\n"
            "Subject: 2 new errors  Bcc: other@example.org\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\n\r\n"
            "line one\r\nline two\r\n.\r\n");
  EXPECT_EQ(ComposeEMailMessage("a@b.c", "", "s", {}).find("From:"), std::string::npos);
}

}  // namespace
