#include "app/forms/data_file_conversion_component.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <memory>

#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_data_file_conversion.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

TEST(DataFileConversionComponent, RegisteredFactoryMakesTheWindow) {
  TRecordingPrompt prompt;
  RegisterDataFileConversionComponent();
  EXPECT_TRUE(ComponentAvailable(TComponentKind::DataFileConversion));
  std::unique_ptr<TComponentWindow> w(CreateComponentWindow(TComponentKind::DataFileConversion));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Data File Conversion - Noname");
  auto* component = dynamic_cast<TDataFileConversionComponent*>(w.get());
  ASSERT_NE(component, nullptr);
  // Its Calculation menu is the one the main window puts in its menu bar.
  ASSERT_EQ(component->WindowMenus().size(), 1u);
  EXPECT_EQ(component->WindowMenus()[0], component->Form->Run1);
  EXPECT_EQ(component->Form->Run1->title(), "&Calculation");
  EXPECT_TRUE(component->Form->Run1->actions().contains(component->Form->MainMenuStartCalculation));
  // Files handed over by the select-type dialog: a KVX set is converted to ASCII by default.
  component->TakeQueuedDataFiles({"/nowhere/set.KVX"});
  EXPECT_EQ(component->Form->ComboBoxDataFileFormatOut->currentIndex(), 0);
  EXPECT_EQ(prompt.Messages.size(), 1u);  // the file cannot be read
  // The saved state is told apart from a changed one, so closing after a save asks nothing.
  EXPECT_TRUE(component->HasUnsavedChanges());
  component->MarkProjectSaved();
  EXPECT_FALSE(component->HasUnsavedChanges());
  component->Form->ComboBoxDataFileFormatOut->setCurrentIndex(3);
  EXPECT_TRUE(component->HasUnsavedChanges());
  component->Form->ComboBoxDataFileFormatOut->setCurrentIndex(0);
  EXPECT_FALSE(component->HasUnsavedChanges());
  component->Form->EditOutputFolder->setText("/elsewhere/");
  EXPECT_TRUE(component->HasUnsavedChanges());
  RegisterComponentFactory(TComponentKind::DataFileConversion, {});
  DataFileHost() = TDataFileHost();
}

// The component window is not closed under its running conversion, whatever CloseWithoutSave says.
TEST(DataFileConversionComponent, CloseIsRefusedWhileAConversionRuns) {
  TRecordingPrompt prompt;
  RegisterDataFileConversionComponent();
  std::unique_ptr<TComponentWindow> w(CreateComponentWindow(TComponentKind::DataFileConversion));
  auto* component = dynamic_cast<TDataFileConversionComponent*>(w.get());
  ASSERT_NE(component, nullptr);
  TFormDataFileConversion* form = component->Form;
  // An input whose description is kept although the file is gone: its error message holds the
  // run until the window's poll answers it.
  form->State.FileNames = {"/nowhere/a.txt"};
  form->NoDataFiles = 1;
  SizeConversionVectors(form->State);
  form->State.FormatDataFile[0] = "ASCII";
  form->State.TotalChanNo[0] = 2;
  form->State.SampleFreq[0] = 20.0;
  marelog::testing::TempDir dir;
  form->EditOutputFolder->setText(QString::fromStdString((dir / "out").string()));
  form->ComboBoxDataFileFormatOut->setCurrentIndex(2);
  w->show();
  component->StartCalculation();
  ASSERT_TRUE(component->CalculationRunning());
  w->CloseWithoutSave = true;
  EXPECT_FALSE(w->close());
  ASSERT_FALSE(prompt.Messages.empty());
  EXPECT_EQ(prompt.Messages.back(),
            "Calculation is running. You need manually to stop the calculation before form can "
            "close.");
  ASSERT_TRUE(marelog::testing::QtWaitUntil([&] { return !component->CalculationRunning(); },
                                            "the conversion to end"));
  EXPECT_TRUE(w->close());
  RegisterComponentFactory(TComponentKind::DataFileConversion, {});
  DataFileHost() = TDataFileHost();
}

// The sample-frequency edit shows its whole hint when the window opens at its own size.
TEST(DataFileConversionComponent, TheSampleFrequencyHintShowsWhole) {
  TRecordingPrompt prompt;
  TFormDataFileConversion form;
  form.resize(form.sizeHint());
  form.show();
  QCoreApplication::processEvents();
  QLineEdit* edit = form.EditSampleFreq;
  ASSERT_FALSE(edit->placeholderText().isEmpty());
  // The room the edit gives its text: its width less its frame, margins and the 2 px inner
  // margins a line edit keeps on each side.
  const QMargins text = edit->textMargins(), box = edit->contentsMargins();
  const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
  const int room =
      edit->width() - 2 * frame - 4 - text.left() - text.right() - box.left() - box.right();
  EXPECT_GE(room, edit->fontMetrics().horizontalAdvance(edit->placeholderText()))
      << "the edit is " << edit->width() << " px wide";
#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  EXPECT_TRUE(form.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/data-file-conversion.png"));
#endif
}
