#include "app/forms/program_start.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include "acquisition/acquisition_log.h"
#include "acquisition/acquisition_run.h"
#include "app/forms/command_server.h"
#include "app/forms/form_about.h"
#include "app/forms/form_main.h"
#include "app/forms/form_select_type_of_analysis.h"
#include "app/select_type_rules.h"
#include "app/shell_commands.h"
#include "automation/forms/acquisition_post_analysis.h"
#include "types/atomic_file.h"
#include "types/console_text.h"
#include "types/project_stream.h"
#include "types/termination_signals.h"
#include "types/vector_state.h"
#include "ui/forms/first_paint_exit.h"
#include "ui/forms/number_format.h"
#include "ui/forms/termination_signal_notifier.h"
#include "ui/forms/ui_prompt.h"

namespace {
TCommandLinePostAnalysis& Runner() {
  static TCommandLinePostAnalysis runner;
  return runner;
}

void ConsoleLine(const std::string& message) {
  std::cerr << "\n" << MessageOnOneLine(message) << std::endl;
}

// Errors that reach the event loop from a handler are shown and the program carries on.
class TMarelogApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    // Each event's handler begins with clean vector registers: drawing leaves their upper halves
    // in use, which slows every later calculation of the thread many times (vector_state.h).
    ClearUpperVectorState();
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ShowErrorMessage(e.what());
    } catch (...) {
      ShowErrorMessage("Unknown error");
    }
    return false;
  }
};

// A termination signal (a logout, `kill`, a service stop, Ctrl+C): every acquisition stops as by
// Stop Sampling, without a box (its files, headers and log are finished), and the post analyses
// stop at once: the step in work of each runner completes, every file behind it is left
// unanalysed and named in the acquisition log. The program ends once sampling has stopped and
// the steps in work have completed, whether or not a series' closing box is open (nobody may be
// there to click it; the end closes it), without the questions of a close. A second signal ends
// the program at once; the exit code is 128 + the signal. A signal during the start-up (a box of
// a project being opened has its own event loop, which the end closes) starts nothing more; the
// start-up ends on the signal's code instead of running the program's event loop.
int gSignalExitCode = 0;

void EndOnTerminationSignal(int signal, QObject* context, int& signalsSeen) {
  if (++signalsSeen > 1) termination_signals::EndNow(signal);
  termination_signals::NoteEnding(signal);
  const std::string name = signal == SIGTERM  ? "SIGTERM"
                           : signal == SIGINT ? "SIGINT"
                           : signal == SIGHUP ? "SIGHUP"
                                              : std::to_string(signal);
  std::cerr << "Marelog3: " << name
            << " received; the program ends once sampling has stopped and the post-analysis "
               "step in work has completed"
            << std::endl;
  const std::string why = "the program received the signal " + name;
  StopAcquisitionRunsForSignal(why);
  StopProgramPostAnalyses(why);
  // The runs end in their own timers' ticks, the steps in their runners' threads; a step that
  // does not complete in time is stopped by the shutdown of the post analyses at the quit.
  const auto deadline = std::chrono::steady_clock::now() + kStepCompletionTime;
  auto* poll = new QTimer(context);
  QObject::connect(poll, &QTimer::timeout, context, [poll, signal, deadline] {
    if ((AnyAcquisitionRunWorking() || !ProgramPostAnalysesEnded()) &&
        std::chrono::steady_clock::now() < deadline)
      return;
    poll->stop();
    gSignalExitCode = 128 + signal;
    QCoreApplication::exit(128 + signal);
  });
  poll->start(50);
}

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}
}  // namespace

void SetCommandLinePostAnalysisRunner(TCommandLinePostAnalysis runner) {
  Runner() = std::move(runner);
}

int RunConsoleMode(int argc, char** argv) {
  // A file-size limit ends a write with an error message, not the process without one.
  IgnoreFileSizeLimitSignal();
  const TStartRequest request = ChooseStartMode(Arguments(argc, argv));
  if (request.Mode == TStartMode::Help) {
    std::cout << CommandLineUsage() << std::flush;
    return 0;
  }
  if (request.Mode == TStartMode::WrongArgumentCount) {
    ConsoleLine(WrongArgumentCountMessage(request.ArgumentCount));
    std::cerr << CommandLineUsage() << std::flush;
    return 2;
  }
  if (request.Mode != TStartMode::PostAnalysis) return 0;
  if (!IsAcceptableCommandFile(request.PostAnalysisProject)) {
    ConsoleLine(MissingPostAnalysisProjectMessage(request.PostAnalysisProject));
    return 1;
  }
  if (!IsAcceptableCommandFile(request.PostAnalysisDataFile)) {
    ConsoleLine(MissingPostAnalysisDataFileMessage(request.PostAnalysisDataFile));
    return 1;
  }
  if (!Runner()) {
    std::cerr << kPostAnalysisNotAvailable << std::endl;
    return 3;
  }
  try {
    return Runner()(request.PostAnalysisProject, request.PostAnalysisDataFile,
                    request.AllowPrograms);
  } catch (const std::exception& e) {
    ConsoleLine(e.what());
    return 1;
  }
}

int RunMarelog3(int argc, char** argv) {
  IgnoreFileSizeLimitSignal();
  const TStartRequest request = ChooseStartMode(Arguments(argc, argv));
  if (request.Mode != TStartMode::Windowed) return RunConsoleMode(argc, argv);

  TMarelogApplication app(argc, argv);
  UseProgramNumberFormat();
  QApplication::setOrganizationName("Marelog3");
  QApplication::setApplicationName("Marelog3");
  // From here on a termination signal ends the program in order, the start-up included.
  int signalsSeen = 0;
  TTerminationSignalNotifier signalNotifier(
      [&](int signal) { EndOnTerminationSignal(signal, &app, signalsSeen); });
  const QString serverName = DefaultCommandServerName();
  if (serverName.isEmpty()) {
    std::cerr << "Marelog3: no private folder for the command channel; files opened from other "
                 "programs start a new window"
              << std::endl;
  }

  std::string fileToOpen = request.FileToOpen;
  if (!fileToOpen.empty()) {
    fileToOpen = QFileInfo(QString::fromStdString(fileToOpen)).absoluteFilePath().toStdString();
    // A running program takes the file; this start ends.
    const bool isProject = DetectProjectFormatAndType(fileToOpen).ProjectFormat >= 0;
    if (!serverName.isEmpty() &&
        SendCommandsToRunningInstance(
            serverName, QString::fromStdString(HandOverCommand(fileToOpen, isProject)), 3000))
      return 0;
  }

  int exitCode = 1;
  try {
    auto splash = std::make_unique<TFormSplashScreen>();
    splash->show();
    splash->SetStatus("Initialize Application");
    QCoreApplication::processEvents();
    splash->SetStatus("Loading Application");
    TMainWindowOptions options;
    options.StartedWithoutArguments = request.FileToOpen.empty();
    auto main = std::make_unique<TFormMain>(options);
    main->show();
    main->setEnabled(false);
    // The select-type dialog is made when a file first needs it (TFormMain::SelectTypeOfAnalysis).
    // The status is painted at once; the main window's first paint waits for the event loop,
    // when it is enabled, instead of being painted disabled here and again enabled.
    splash->SetStatus("Application Loaded Successfully");
    splash->hide();
    splash.reset();
    main->setEnabled(true);
    // Start-up timing (bench_startup): the program ends at the main window's first paint.
    if (qEnvironmentVariableIsSet("MARELOG3_EXIT_WHEN_SHOWN")) ExitAtFirstPaint(main.get());

    TCommandServer server;
    QObject::connect(&server, &TCommandServer::CommandsReceived, main.get(),
                     &TFormMain::Marelog3ExecuteMacro);
    if (!serverName.isEmpty()) server.Listen(serverName);

    if (!fileToOpen.empty()) {
      try {
        main->FileOpen(fileToOpen);
        if (termination_signals::Ending() == 0) main->SelectTypeOfAnalysis()->ShowQueue();
      } catch (const std::exception& e) {
        ShowErrorMessage(e.what());
      }
    }
    // Test hook: closes the main window after the given time, as File Exit does.
    bool ok = false;
    const int autoClose = qEnvironmentVariableIntValue("MARELOG3_AUTOCLOSE_MS", &ok);
    if (ok && autoClose >= 0) QTimer::singleShot(autoClose, main.get(), [&main] { main->close(); });
    // A signal whose end ran in a box's loop of the start-up (its exit does not reach an event
    // loop that starts later) ends the start-up here.
    exitCode = gSignalExitCode != 0 ? gSignalExitCode : QApplication::exec();
    FormSelectTypeOfAnalysis = nullptr;  // deleted with the main window
  } catch (const std::exception& e) {
    std::cerr << "Marelog3 could not start: " << MessageOnOneLine(e.what()) << std::endl;
    return 1;
  }
  WriteAcquisitionLogsAtEnd();
  return exitCode;
}

void WriteAcquisitionLogsAtEnd() {
  // However the program ends (File Exit, a termination signal), the lines the acquisition logs
  // could not take while their folder was away get one more write; what still cannot be written
  // is said on the console.
  for (const acquisition_log::TLeftBehindLog& left :
       acquisition_log::WriteLeftBehindBeforeExit(kEndLogWait)) {
    std::cerr << "Marelog3: " << left.Lines << (left.Lines == 1 ? " line is" : " lines are")
              << " not in the log file " << MessageOnOneLine(left.FileName) << ": "
              << MessageOnOneLine(left.Reason) << std::endl;
  }
}
