/*
 * Drives the file association dialog without a user: a stub host supplies the pattern list and
 * records what the OK handler stores and registers. Each test creates the dialog on the heap,
 * calls the handler directly and then delivers the deferred deletes itself, because no application
 * event loop runs here to do it.
 */
#include "ui/forms/file_type_registration.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

namespace {

struct THost {
  std::string All = "*.dat *.txt *.dtx *.kvx *.qzg *.zip";
  std::string Associated = "unchanged";
  int Registered = 0;
  // The callbacks capture this, so the THost must outlive the dialog made with them.
  TFileAssociationsHost Make() {
    return {[this] { return All; }, [this](const std::string& m) { Associated = m; },
            [this] { ++Registered; }, [](std::int32_t x) { return x; }};
  }
};

TEST(FileAssociationsDialog, ListsTheMasksWithTheDefaultTicks) {
  THost host;
  // The double space must not give an empty seventh row, and the upper-case KVX must still be
  // ticked.
  host.All = "*.dat *.txt  *.dtx *.KVX *.qzg *.zip";
  QPointer<TFormFileAssociations> dialog = new TFormFileAssociations(host.Make());
  ASSERT_EQ(dialog->ListView1->topLevelItemCount(), 6);
  std::string ticked;
  for (int i = 0; i < 6; ++i)
    if (dialog->ListView1->topLevelItem(i)->checkState(0) == Qt::Checked)
      ticked += dialog->ListView1->topLevelItem(i)->text(0).toStdString() + " ";
  EXPECT_EQ(ticked, "*.dat *.dtx *.KVX ");
  dialog->Button1Click();
  EXPECT_EQ(host.Associated, "*.dat *.dtx *.KVX");
  EXPECT_EQ(host.Registered, 1);
  QTest::qWait(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());  // frees itself when closed
}

TEST(FileAssociationsDialog, NothingTickedStoresAnEmptyMask) {
  THost host;
  auto* dialog = new TFormFileAssociations(host.Make());
  for (int i = 0; i < dialog->ListView1->topLevelItemCount(); ++i)
    dialog->ListView1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
  dialog->Button1Click();
  EXPECT_EQ(host.Associated, "");
  EXPECT_FALSE(IsAssociatedByDefault("*.txt"));
  EXPECT_TRUE(IsAssociatedByDefault("*.Dat"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(FileAssociationsDialog, OnlyOKLeavesIt) {
  THost host;
  auto* dialog = new TFormFileAssociations(host.Make());
  dialog->show();
  // QWidget::close returns false when the close event is ignored, so the window stays visible
  // until Button1Click.
  EXPECT_FALSE(dialog->close());
  EXPECT_TRUE(dialog->isVisible());
  dialog->Button1Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
