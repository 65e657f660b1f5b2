#include "types/console_text.h"

#include <gtest/gtest.h>

// What a terminal takes as a command never reaches it as it is: every control character is
// shown escaped; printable UTF-8 and backslashes (a zip member name) stay as they are.
TEST(ConsoleText, EveryControlCharacterIsEscapedAndPrintableTextKept) {
  const struct {
    const char* Name;
    std::string Text;
    std::string Shown;
  } cases[] = {
      {"ESC of a title sequence and BEL", "a\x1b]0;owned\x07z", "a\\x1b]0;owned\\x07z"},
      {"CSI that clears the screen", "\x1b[2J\x1b[1A", "\\x1b[2J\\x1b[1A"},
      {"C1 CSI in UTF-8",
       "a\xc2\x9b"
       "2Kz",
       "a\\u009b2Kz"},
      {"the first and last C1", "\xc2\x80\xc2\x9f", "\\u0080\\u009f"},
      {"DEL, NUL and backspace", std::string("a\x7f\0\b", 4), "a\\x7f\\x00\\x08"},
      {"line breaks and a tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
      {"direction marks and a line separator", "a\xe2\x80\xae\xe2\x80\xa8z", "a\\u202e\\u2028z"},
      {"a lone C1 byte (an 8-bit terminal's CSI)",
       "a\x9b"
       "2K",
       "a\\x9b2K"},
      {"a truncated UTF-8 sequence", "a\xc3", "a\\xc3"},
      {"umlauts, a euro sign and a no-break space", "M\xc3\xbcller \xe2\x82\xac\xc2\xa0x",
       "M\xc3\xbcller \xe2\x82\xac\xc2\xa0x"},
      {"a zip member name", "/d/run7.zip\\run7.dat", "/d/run7.zip\\run7.dat"},
      {"an emoji", "\xf0\x9f\x8c\x8a", "\xf0\x9f\x8c\x8a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ControlCharactersEscaped(c.Text), c.Shown);
    // What is shown is shown again the same way (a log line of a log line).
    EXPECT_EQ(ControlCharactersEscaped(c.Shown), c.Shown);
  }
}

// A message keeps its paragraph breaks as one blank each and escapes the rest.
TEST(ConsoleText, AMessageOnOneLineHasBlanksForItsBreaksAndNoControlCharacter) {
  const struct {
    std::string Text;
    std::string Line;
  } cases[] = {
      {"is 0.\r\rThe file", "is 0. The file"},
      {"a \r\nb", "a b"},
      {"\r\ra", "a"},
      {"step failed\r\r/d/x\x1b[2K\x07.dat", "step failed /d/x\\x1b[2K\\x07.dat"},
      {"\xc2\x9b"
       "1A\rM\xc3\xbcller",
       "\\u009b1A M\xc3\xbcller"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOnOneLine(c.Text), c.Line) << c.Text;
}
