#include "automation/forms/console_post_analysis.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "automation/forms/post_program_settings.h"
#include "automation/post_analysis_project.h"
#include "automation/post_programs.h"
#include "automation/post_runner.h"
#include "types/console_text.h"
#include "types/file_names.h"
#include "types/termination_signals.h"
#include "ui/forms/number_format.h"
#include "ui/forms/termination_signal_notifier.h"

bool StartDetachedProgram(const TPostProgramLaunch& Launch, std::string* Error) {
  return StartPostProgram(Launch, Error);
}

int RunCommandLinePostAnalysis(const std::string& ProjectFile, const std::string& DataFile,
                               const TPostStepKinds& Kinds, TPostReportExporter* Reports,
                               const std::function<void()>& LoadSettings,
                               const TConsoleProgramPolicy& Programs) {
  std::error_code ec;
  if (const std::string why = WhyNotARegularFile(ProjectFile); !why.empty()) {
    std::cerr << "\nPost analysis project: " << ControlCharactersEscaped(ProjectFile) << " "
              << MessageOnOneLine(why) << std::endl;
    return kPostAnalysisExitUnusable;
  }
  if (const std::string why = WhyNotARegularFile(DataFile); !why.empty()) {
    std::cerr << "\nData file: " << ControlCharactersEscaped(DataFile) << " "
              << MessageOnOneLine(why) << std::endl;
    return kPostAnalysisExitUnusable;
  }

  // No window is shown in this mode: the reports are drawn off-screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::optional<QApplication> ownApp;
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "marelog3";
    static char* argv[] = {name, nullptr};
    ownApp.emplace(argc, argv);
    QApplication::setOrganizationName("Marelog3");
    QApplication::setApplicationName("Marelog3");
  }
  UseProgramNumberFormat();
  if (LoadSettings) LoadSettings();

  TDynamicVectorDataAcqPostAnalysisOptions steps;
  std::int32_t format = 0;
  bool newer = false, error = false;
  double version = 0.0;
  try {
    ReadPostAnalysisOptions(ProjectFile, 0, false, steps, format, newer, error, version);
  } catch (const std::exception& e) {
    std::cerr << "\nError opening post analysis project: " << ControlCharactersEscaped(ProjectFile)
              << ". " << MessageOnOneLine(e.what()) << std::endl;
    return kPostAnalysisExitUnusable;
  }
  if (error) {
    std::cerr << "\nError opening post analysis project: " << ControlCharactersEscaped(ProjectFile)
              << ". " << MessageOnOneLine(PostAnalysisProjectMismatch(ProjectFile)) << std::endl;
    return kPostAnalysisExitUnusable;
  }
  ResolveStepProjectPaths(steps, ProjectFile);

  const std::string dataFile = std::filesystem::absolute(DataFile, ec).string();
  auto runner = TPostProcessDataAcquisition::Create(steps, Kinds, Reports, StartDetachedProgram);
  // The runner's closing line comes last, after the failures, from the figures of its end.
  runner->OnLog = [](const std::string& line) {
    if (line.rfind("Post analyses finished: ", 0) == 0 ||
        line.rfind("Post analyses stopped: ", 0) == 0)
      return;
    std::cout << line << std::endl;
  };
  // No output of the run replaces the project it reads or the program's own settings.
  runner->ProtectFiles({std::filesystem::absolute(ProjectFile, ec).lexically_normal().string()},
                       TPostProtectedKind::Project);
  runner->ProtectFiles({ProgramSettingsFileName()}, TPostProtectedKind::ProgramSettings);
  if (Programs.Approvals)
    runner->ProtectFiles({Programs.Approvals->StoreFile()}, TPostProtectedKind::Approvals);
  // No question in this mode: programs run when their content was confirmed before, or when the
  // command line says so.
  runner->AllowPrograms(CommandLinePostProgramPermit(steps, Programs.AllowAll, Programs.Approvals));
  runner->AddFile(dataFile.empty() ? DataFile : dataFile, true);
  runner->Start();

  // A termination signal stops the post analyses: the step in work completes (its files are
  // whole), the rest is skipped, and the program ends; a second signal ends it at once.
  int signalled = 0;
  TTerminationSignalNotifier signalNotifier([&](int signal) {
    if (signalled != 0) termination_signals::EndNow(signal);
    signalled = signal;
    std::cerr << "\nSignal " << signal
              << " received: the post analysis stops after the step in work" << std::endl;
    runner->Terminate("signal " + std::to_string(signal));
  });

  // Serve the runner's report calls until it has ended (also when it ends early).
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (runner->Ended()) loop.quit();
  });
  poll.start(10);
  if (!runner->Ended()) loop.exec();
  poll.stop();
  runner->WaitUntilEnded();

  const auto outcomes = runner->FileOutcomes();
  bool ok = !outcomes.empty();
  for (const auto& o : outcomes) {
    if (!o.Completed) std::cerr << MessageOnOneLine(o.Error) << std::endl;
    for (const auto& s : o.Steps)
      if (!s.Succeeded)
        std::cerr << "Step " << s.Step << " failed: " << MessageOnOneLine(s.Text) << std::endl;
    ok = ok && o.Succeeded();
  }
  // The last line tells how the analyses went: finished with every step done (exit code 0),
  // finished with failed steps (4); a signal ends the program with 128 + the signal, and the
  // line says what its stop left unanalysed, if anything.
  std::cout << PostAnalysesEndText(runner->Progress()) << std::endl;
  runner.reset();
  if (signalled != 0) return 128 + signalled;
  return ok ? kPostAnalysisExitOk : kPostAnalysisExitStepFailed;
}
