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

// A status of a long lab folder whose next try counts down: wherever the reason and the next try
// fit beside the folder at its shortest, they stay whole, at every second of the countdown. The
// label measures the text it shows, which may be wider than its pieces measured apart (these
// folders and names are some whose pieces do not add up in the test's font).
TEST(ElidedLabelParts, TheReasonAndTheNextTryStayWhereverTheyFit) {
  struct TCase {
    const char* Root;
    const char* Name;
  };
  const TCase cases[] = {
      {"/tmp/marelog-test-oOfSJX", "261227-224932.dat"},
      {"/tmp/marelog-test-7fTyQk", "261227-231407.dat"},
  };
  const QString what = "Not recording: Cannot create file ";
  const QString count = " (12 critical errors since script start)";
  // Not shown: a resize reaches ShownText at once and costs no tooltip.
  TElidedLabel label;
  const QFontMetrics fm = label.fontMetrics();
  const auto width = [&](const QString& text) { return fm.horizontalAdvance(text); };
  // Every width from the narrowest where all of it fits to the widest that shortens the folder,
  // in steps of 9 px from a start that moves by 1 px each second: each width is checked with a
  // one-digit and a two-digit countdown.
  constexpr int kStep = 9;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QString folder = c.Root;
    for (int part = 1; folder.size() < 150; ++part)
      folder += "/campaign_2026_wave_basin_part" + QString::number(part);
    folder.truncate(150);
    const QString tail = QString("/") + c.Name + ": Read-only file system";
    const QString subject = what + folder + tail;
    // The folder at its shortest: its start, "…" and its end in eight average characters.
    const QString shortest =
        fm.elidedText(folder + "/", Qt::ElideMiddle, fm.averageCharWidth() * 8);
    ASSERT_TRUE(shortest.contains(QChar(0x2026)));
    for (int seconds = 1; seconds <= 60; ++seconds) {
      SCOPED_TRACE("in " + std::to_string(seconds) + " s");
      const QString next = ". Next try at 22:49:35 (in " + QString::number(seconds) + " s)";
      label.SetParts({{subject, 0}, {next, 1}, {count, 3}});
      const int least = width(what + shortest.chopped(1) + tail + next);
      const int most = width(subject + next);
      ASSERT_LT(least + kStep, most);
      for (int w = least + seconds % kStep; w < most; w += kStep) {
        label.resize(w, 20);
        const QString shown = label.ShownText();
        ASSERT_LE(width(shown), w);
        ASSERT_TRUE(shown.startsWith(what + "/t") && shown.endsWith(tail + next) &&
                    shown.contains(QChar(0x2026)))
            << "at " << w << " px: " << shown.toStdString();
      }
    }
  }
}

}  // namespace
