// A status in ranked parts shown by a label narrower than the status.
#include "ui/forms/elided_label.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>
#include <string>

namespace {

// The parts go by rank (the error count first, then the note of what the log lacks), then the
// file names are shortened in their own middle (the folder before the file's own name), then the
// next try goes; what is left is cut at its end. The tooltip holds the whole text.
TEST(ElidedLabelParts, PartsGoByRankAndFileNamesShortenInTheirMiddle) {
  const QString folder = "/data/" + QString(140, 'f');
  const QString what = "Not recording: Cannot create file ";
  const QString subject = what + folder + "/t001.KVX: Read-only file system";
  const QString next = ". Next try at 08:26:49 (in 1 s)";
  const QString note = " (the log file could not be written; not in it: 2 lines)";
  const QString count = " (4 critical errors since script start)";
  const std::vector<TElidedLabel::TPart> parts = {{subject, 0}, {next, 1}, {note, 2}, {count, 3}};
  // In a shown window, so that each resize reaches the label at once.
  QWidget host;
  host.resize(4000, 40);
  TElidedLabel label(&host);
  host.show();
  label.SetParts(parts);
  const QFontMetrics fm = label.fontMetrics();
  const auto width = [&](const QString& text) { return fm.horizontalAdvance(text); };
  const QString whole = subject + next + note + count;
  ASSERT_EQ(label.text(), whole);
  const QString tail = "/t001.KVX: Read-only file system";
  struct TCase {
    const char* Name;
    int Width;
    QString Shown;  // the text shown, when known whole
    QString Ends;   // else: how it ends
    bool FolderShortened;
  };
  const TCase cases[] = {
      {"all fits", width(whole), whole, {}, false},
      {"the count goes first", width(whole) - 1, subject + next + note, {}, false},
      {"then the note", width(subject + next + note) - 1, subject + next, {}, false},
      {"then the folder is shortened",
       width(subject + next) - width(QString(60, 'f')),
       {},
       tail + next,
       true},
      {"then the next try goes",
       width(what + "/data/ff" + QChar(0x2026) + "f/" + tail) + fm.averageCharWidth() * 8,
       {},
       tail,
       true},
      {"what is left is cut at its end", width(what) + 10, {}, QString(QChar(0x2026)), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    label.resize(c.Width, 20);
    const QString shown = label.ShownText();
    SCOPED_TRACE("shown: " + shown.toStdString());
    EXPECT_LE(width(shown), c.Width);
    if (!c.Shown.isEmpty()) {
      EXPECT_EQ(shown, c.Shown);
    } else {
      EXPECT_TRUE(shown.endsWith(c.Ends));
      EXPECT_TRUE(shown.startsWith(what.left(10)));
    }
    if (c.FolderShortened) {
      EXPECT_TRUE(shown.startsWith(what + "/data/"));
      EXPECT_LT(shown.indexOf(QChar(0x2026)), shown.indexOf(tail));
    }
    EXPECT_EQ(label.toolTip(), shown == whole ? QString() : whole);
  }
  // A plain text is cut in its middle as before.
  label.setText(whole);
  label.resize(width(whole) / 2, 20);
  const QString shown = label.ShownText();
  const qsizetype cut = shown.indexOf(QChar(0x2026));
  ASSERT_GT(cut, 0);
  EXPECT_TRUE(whole.startsWith(shown.left(cut)));
  EXPECT_TRUE(whole.endsWith(shown.mid(cut + 1)));
}

}  // namespace
