// The boxes and dialogs that the data-file dialogs raise belong to the dialog they come from, so
// that the window manager keeps them on top of it (these dialogs stay on top of the other
// windows: a box without that parent opens behind them and the dialog looks dead).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/form_data_file_conversion.h"
#include "datafiles/forms/form_kvx_dtx_info.h"
#include "datafiles/forms/form_specify_new_directory.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/main_settings.h"
#include "ui/forms/raised_windows_test_support.h"

namespace fs = std::filesystem;
using marelog::testing::RaisedWindows;
using marelog::testing::TempDir;
using marelog::testing::TRaisedWindow;
using marelog::testing::WriteFileBytes;

namespace {

// Where the keyboard focus is when a box opens right after a file or folder chooser has
// closed: the window manager has not yet handed it back to the dialog under the chooser.
enum class TFocus { Nowhere, MainWindow };

class DialogParents : public ::testing::TestWithParam<TFocus> {
 protected:
  void SetUp() override {
    saved = MainSettings();
    MainSettings().TempDir = (dir / "tmp").string();
    fs::create_directories(MainSettings().TempDir);
    fs::create_directories(dir / "empty");
    WriteFileBytes(dir / "junk.txt", "just some words\r\n");
    const QString ini = QString::fromStdString((dir / "settings.ini").string());
    DataFileHost().OpenSettings = [ini] {
      return std::make_unique<QSettings>(ini, QSettings::IniFormat);
    };
    DataFileHost().ChooseFiles = [this](QWidget*, const QString&, const QString&, const QString&) {
      Settle();
      return chosen;
    };
    mainWindow.setWindowTitle("main");
    mainWindow.resize(900, 700);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
  }
  void TearDown() override {
    DataFileHost() = TDataFileHost();
    MainSettings() = saved;
  }
  // Puts the focus where the parameter says, as the window manager might have left it.
  void Settle() {
    QApplication::setActiveWindow(GetParam() == TFocus::MainWindow ? &mainWindow : nullptr);
    ASSERT_EQ(QApplication::activeWindow(),
              GetParam() == TFocus::MainWindow ? &mainWindow : nullptr);
  }
  // Shows a dialog modal, as the windows open it.
  static void ShowModal(QDialog* d) {
    d->setModal(true);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
  }
  static void ExpectOneBoxOf(const std::vector<TRaisedWindow>& raised, const QWidget* owner,
                             const std::string& text) {
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].ClassName, "QMessageBox");
    EXPECT_NE(raised[0].Text.find(text), std::string::npos) << raised[0].Text;
    EXPECT_EQ(raised[0].Parent, owner) << "the box of \"" << text << "\" belongs to "
                                       << (raised[0].Parent ? "another window" : "no window");
  }

  TempDir dir;
  TMainSettings saved;
  QStringList chosen;
  QWidget mainWindow;
};

}  // namespace

// Time Series Analysis > Browse > Add > File with a file that cannot be read, and Add >
// Directory on a folder without data files.
TEST_P(DialogParents, FilesDialog) {
  auto* files = new TFormAddFile(&mainWindow);
  files->setAttribute(Qt::WA_DeleteOnClose, false);
  ShowModal(files);

  chosen = {QString::fromStdString((dir / "junk.txt").string())};
  ExpectOneBoxOf(RaisedWindows([&] { files->ActionAddFile->trigger(); }), files,
                 "holds no data channels that can be read");

  const QWidget* chooserParent = nullptr;
  files->ExecDirectoryChooser = [&](TFormAddDirectory* chooser) {
    chooserParent = chooser->parentWidget();
    ASSERT_TRUE(chooser->ShellTreeView->SelectFolder((dir / "empty").string()));
    Settle();
    QTest::mouseClick(chooser->ButtonOK, Qt::LeftButton);
  };
  Settle();
  ExpectOneBoxOf(RaisedWindows([&] { files->ActionAddDirectory->trigger(); }), files,
                 "No data files found in directory");
  EXPECT_EQ(chooserParent, files) << "the folder chooser belongs to the Files dialog";
  delete files;
}

// The dialog that asks where moved files went: its message and its folder chooser.
TEST_P(DialogParents, SpecifyNewDirectoryDialog) {
  TFormSpecifyNewDirectory relocate(&mainWindow);
  relocate.OldStrList = {"/gone/a.txt", "/gone/z.txt"};
  relocate.FileNo = 0;
  relocate.EditDir->setText(QString::fromStdString((dir / "empty").string()));
  ShowModal(&relocate);
  Settle();
  ExpectOneBoxOf(RaisedWindows([&] { relocate.Button1->click(); }), &relocate,
                 "does not exist in the specified directory");

  Settle();
  const auto raised = RaisedWindows([&] { relocate.ButtonBrowse->click(); });
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].ClassName, "TFormBrowseDir");
  EXPECT_EQ(raised[0].Parent, &relocate);
}

// The conversion window's output folder chooser belongs to the window, wherever the focus is.
TEST_P(DialogParents, ConversionWindowFolderChooser) {
  TFormDataFileConversion conversion(&mainWindow);
  conversion.setWindowFlag(Qt::Window);
  conversion.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&conversion));
  Settle();
  const auto raised = RaisedWindows([&] { conversion.ButtonBrowseDir->click(); });
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].ClassName, "TFormBrowseDir");
  EXPECT_EQ(raised[0].Parent, &conversion);
}

namespace {

struct TStayActiveOnClose : QObject {
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      QApplication::setActiveWindow(static_cast<QWidget*>(watched));
      EXPECT_EQ(QApplication::activeWindow(), watched);
    }
    return false;
  }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Focus, DialogParents,
                         ::testing::Values(TFocus::Nowhere, TFocus::MainWindow),
                         [](const auto& info) {
                           return info.param == TFocus::Nowhere ? "Nowhere" : "MainWindow";
                         });

// Closing the Files dialog with a KVX/DTX set in its list shows the information box; the box
// outlives the dialog, so it belongs to the window that opened the dialog, not to the dialog
// that is just closing (the box went with it).
TEST(DialogParentsKvx, InformationBoxOutlivesTheFilesDialog) {
  const TMainSettings saved = MainSettings();
  MainSettings().ShowDTXKVXWarning = true;
  QWidget mainWindow;
  mainWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
  auto* files = new TFormAddFile(&mainWindow);
  files->setAttribute(Qt::WA_DeleteOnClose, false);
  TDataFileTestParameters kvx;
  kvx.FileName = "/data/set.kvx";
  kvx.FormatDataFile = "BinaerGWK16Bit";
  files->SetFiles({kvx});
  files->setModal(true);
  files->show();
  files->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(files));
  // On a desktop the dialog that closes is still the active window when its close event runs.
  TStayActiveOnClose stayActive;
  files->installEventFilter(&stayActive);
  files->close();
  delete files;
  QApplication::processEvents();
  ASSERT_TRUE(FormKVXDTXInfo) << "the information box went with the Files dialog";
  EXPECT_EQ(FormKVXDTXInfo->parentWidget(), &mainWindow);
  EXPECT_TRUE(FormKVXDTXInfo->isVisible());
  FormKVXDTXInfo->ButtonOK->click();
  QApplication::processEvents();
  MainSettings() = saved;
}
