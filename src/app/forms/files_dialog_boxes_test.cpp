// The windows that edit a file list open the Files dialog from their Browse button; a file that
// cannot be read raises a box, and the box belongs to the Files dialog (which stays on top of the
// other windows), also when the window manager has not yet given the focus back to the dialog
// after the file chooser closed. Driven from the main window, the dialogs run modally.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "app/forms/directional_component.h"
#include "app/forms/filtering_component.h"
#include "app/forms/form_main.h"
#include "app/forms/pressure_to_elevation_component.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/reflection_component.h"
#include "app/forms/shell_test_support.h"
#include "app/forms/timeseries_component.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "testing/test_support.h"
#include "ui/forms/raised_windows_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/ui_prompt.h"

using marelog::testing::RaisedWindows;
using marelog::testing::TempDir;
using marelog::testing::TRaisedWindow;
using marelog::testing::WriteFileBytes;

namespace {

struct TBrowseCase {
  const char* Window;
  TComponentKind Kind;
  void (*Register)();
  const char* Browse;  // the object name of the window's Browse button
};

}  // namespace

TEST(FilesDialogBoxes, TheUnreadableFilesBoxBelongsToTheFilesDialog) {
  const TBrowseCase cases[] = {
      {"Time Series Analysis", TComponentKind::TimeSeriesAnalysis, RegisterTimeSeriesComponent,
       "ButtonBrowseFiles"},
      {"Reflection Analysis", TComponentKind::ReflectionAnalysis, RegisterReflectionComponent,
       "ButtonBrowseFiles"},
      {"3D Wave Analysis", TComponentKind::WaveAnalysis3D, RegisterDirectionalComponent,
       "ButtonBrowseFiles"},
      {"Filtering", TComponentKind::Filtering, RegisterFilteringComponent, "ButtonBrowseFile"},
      {"Pressure to Elevation", TComponentKind::ConvertPressureToElevation,
       RegisterPressureToElevationComponent, "ButtonBrowseFiles"},
  };
  TempDir dir;
  const TKeptOpenInHooks hooks;  // registering a window sets its hook
  SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
  DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
  const std::string junk = (dir / "junk.txt").string();
  WriteFileBytes(dir / "junk.txt", "just some words\r\n");
  // The file chooser hands back the file; as it closes the focus is nowhere yet.
  DataFileHost().ChooseFiles = [&](QWidget*, const QString&, const QString&, const QString&) {
    QApplication::setActiveWindow(nullptr);
    return QStringList{QString::fromStdString(junk)};
  };
  for (const TBrowseCase& c : cases) {
    c.Register();
    struct TUnregister {
      TComponentKind Kind;
      ~TUnregister() { RegisterComponentFactory(Kind, {}); }
    } unregister{c.Kind};
    std::optional<TRecordingPrompt> closing;
    SetUiPrompt(nullptr);  // the program's own boxes
    TFormMain main(TMainWindowOptions{false});
    // Scripted answers again, however the case ends, while the windows close.
    struct TScriptedWhileClosing {
      std::optional<TRecordingPrompt>& Prompt;
      ~TScriptedWhileClosing() { Prompt.emplace(TPromptAnswer::No); }
    } scripted{closing};
    main.resize(1400, 950);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.NewCalcActions[static_cast<std::size_t>(c.Kind)]->trigger();
    QCoreApplication::processEvents();
    ASSERT_FALSE(main.ComponentWindows().empty()) << c.Window;
    auto* browse = main.ComponentWindows().back()->findChild<QPushButton*>(c.Browse);
    ASSERT_NE(browse, nullptr) << c.Window;

    const QWidget* files = nullptr;
    std::vector<TRaisedWindow> boxes;
    const auto dialogs = RaisedWindows([&] { browse->click(); },
                                       [&](QWidget* w) {
                                         auto* d = qobject_cast<TFormAddFile*>(w);
                                         if (!d) return;
                                         files = d;
                                         boxes =
                                             RaisedWindows([d] { d->ActionAddFile->trigger(); });
                                       });
    ASSERT_EQ(dialogs.size(), 1u) << c.Window;
    EXPECT_EQ(dialogs[0].ClassName, "TFormAddFile") << c.Window;
    ASSERT_NE(files, nullptr) << c.Window;
    ASSERT_EQ(boxes.size(), 1u) << c.Window;
    EXPECT_NE(boxes[0].Text.find("holds no data channels that can be read"), std::string::npos)
        << c.Window;
    EXPECT_EQ(boxes[0].Parent, files) << c.Window << ": the box belongs to the Files dialog";
  }
  DataFileHost() = TDataFileHost();
  SetProgramSettingsFile({});
}
