/*
 * Runs the channel-list and hint templates on the shared data file records, so a field the
 * templates name must exist there. One edit takes typed text, an apply call reads it, and the test
 * compares the matrices filled for two files, the tooltip and the recorded warnings. The apply
 * calls are made directly, without moving the focus.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "types/data_file_records.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

struct EditWindow {
  QWidget window;
  QLineEdit* edit = new QLineEdit;
  QLineEdit* other = new QLineEdit;
  EditWindow() {
    auto* l = new QVBoxLayout(&window);
    l->addWidget(edit);
    l->addWidget(other);
    window.show();
  }
  template <typename F>
  void TypeAndLeave(const QString& text, F exitHandler) {
    edit->clear();
    QTest::keyClicks(edit, text);
    exitHandler();
  }
};

}  // namespace

namespace {

TEST(EditControls, WorkWithTheSharedFileRecords) {
  TRecordingPrompt prompt;
  EditWindow w;
  TDynamicVectorDataFileTestParameters files(2);
  files[0].FormatDataFile = "BinaerGWK16Bit";
  files[0].TotalChanNo = 2;
  files[0].Channel.resize(2);
  files[0].Channel[0].ChannelNo = 4;
  files[0].Channel[0].ChannelName = "wg4";
  files[0].Channel[1].ChannelNo = 6;
  // Copied once the first record is complete, so both files offer the same channels and the
  // expected hint has no note about differing files.
  files[1] = files[0];
  TDynamicMatrixInteger ch(2);
  w.TypeAndLeave("ALL", [&] { ApplyChannelListEditToFiles(w.edit, 2, files, ch); });
  EXPECT_EQ(ch, (TDynamicMatrixInteger{{4, 6}, {4, 6}}));
  SetAvailableChannelsHint(files, "Ch.", w.edit);
  EXPECT_EQ(w.edit->toolTip(), "Ch. Available channels:\n4: wg4 (X,Y)=(0.000,0.000)");
  EXPECT_EQ(GetChannelNameByNo(files[0].Channel, 4), "wg4");
  ChannelArrayFiles perFile = {files[0].Channel, files[1].Channel};
  TDynamicMatrixInteger byArrays(2);
  w.TypeAndLeave("6;4", [&] {
    // The typed order is kept: 6;4 gives {6, 4} although the table lists 4 first.
    ApplyChannelListEditToFilesByArrays(w.edit, 2, {2, 3}, {"BinaerGWK16Bit", "DAQ"}, perFile,
                                        byArrays);
  });
  EXPECT_EQ(byArrays, (TDynamicMatrixInteger{{6, 4}, {6, 4}}));
  EXPECT_TRUE(prompt.Messages.empty());
}

}  // namespace
