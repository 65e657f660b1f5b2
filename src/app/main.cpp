// Entry point of the Marelog3 workbench.
#include <QCoreApplication>
#include <QSettings>
#include <string>
#include <vector>

#include "acquisition/acquisition_run.h"
#include "acquisition/forms/queued_dispatcher.h"
#include "app/built_post_steps.h"
#include "app/forms/acquisition_sounds.h"
#include "app/forms/built_components.h"
#include "app/forms/built_post_reports.h"
#include "app/forms/program_start.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/sendmail_sender.h"
#include "app/main_services.h"
#include "app/main_window_settings.h"
#include "automation/forms/acquisition_post_analysis.h"
#include "automation/forms/console_post_analysis.h"
#include "automation/forms/post_program_settings.h"
#include "automation/post_output_provenance.h"
#include "presentation/report_rules.h"
#include "types/atomic_file.h"
#include "types/heap_floor.h"
#include "types/main_settings.h"

// The settings that a command-line post analysis uses: gravity, the data file limits and the
// report logo, read as the main window reads them.
static void LoadConsoleSettings() {
  auto qs = OpenProgramSettings();
  TQtSettingsStore store(*qs);
  TSettingsReadContext context;
  std::vector<std::string> wrong;
  const TMainWindowSettings settings = ReadMainWindowSettings(store, context, wrong);
  ApplyToCoreSettings(settings, MainSettings());
  ReportLogoSettings().ReportLogoNo = settings.ReportLogoNo;
  ReportLogoSettings().ProgramDir = QCoreApplication::applicationDirPath().toStdString();
}

// Once the application object exists: board notifications reach the main thread through its event
// loop, the NI-DAQmx library file comes from the settings, and acquisition runs get the program's
// finish sounds, e-mail sender and post analyses of every stored file.
static void InstallAcquisitionServices() {
  InstallAcquisitionPostAnalysis(BuiltPostStepKinds(), &BuiltPostReportExporter());
  static TQtQueuedDispatcher dispatcher(QCoreApplication::instance());
  SetDefaultNotificationDispatcher(&dispatcher);
  auto qs = OpenProgramSettings();
  ReadNIDAQmxLibrarySetting(*qs);
  SetDefaultAcquisitionSounds(new TQtAcquisitionSounds({}, QCoreApplication::instance()));
  static TSendmailEMailSender mail;
  SetDefaultEMailSender(&mail);
}
Q_COREAPP_STARTUP_FUNCTION(InstallAcquisitionServices)

int main(int argc, char** argv) {
  // Beyond the file-size limit (ulimit -f) a write fails and its writer says so and cleans up,
  // in the windows and in the console mode alike.
  IgnoreFileSizeLimitSignal();
  KeepLargeArraysInTheHeap();
  RegisterBuiltComponents();
  // Where the files that the post analyses wrote are recorded when their file system keeps no
  // marks.
  SetPostOutputRecordFile(GetMarelogAppDataDir() + "PostAnalysisOutputs.txt");
  SetCommandLinePostAnalysisRunner(
      [](const std::string& project, const std::string& data, bool allowPrograms) {
        // The programs a user allowed in the Post Analyses window are allowed here too.
        return RunCommandLinePostAnalysis(project, data, BuiltPostStepKinds(),
                                          &BuiltPostReportExporter(), LoadConsoleSettings,
                                          {allowPrograms, &PostProgramApprovals()});
      });
  return RunMarelog3(argc, argv);
}
