// The program's number outputs on a PC whose locale writes decimal commas (LANG, LC_ALL or
// LC_NUMERIC set to de_DE or fr_FR: the application object sets the C library's locale from
// them). Each output is produced with the C library's locale set to a comma locale and must equal
// what the "C" locale gives, which is checked against the texts and values it must hold.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDoubleValidator>
#include <QLocale>
#include <QPointer>
#include <QSettings>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquisition_project.h"
#include "acquisition/acquisition_run.h"
#include "acquisition/demo_run_test_support.h"
#include "analysis/reflection/reflection_report_text.h"
#include "analysis/reflection/reflection_report_values.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "datafiles/ascii_header.h"
#include "datafiles/ascii_samples.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "testing/comma_locale.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/forms/number_format.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"

namespace {
namespace fs = std::filesystem;
using marelog::testing::kCommaLocales;
using marelog::testing::TCommaLocale;
using marelog::testing::TempDir;

// Splits at CR, LF or CR LF, so the checks do not depend on the line ends of the file. A break at
// the very end adds no empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", from);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(from, end - from));
    // CR LF is skipped as one break; otherwise it would yield an extra empty line. When no break
    // was found, end equals the size, the comparison fails and from moves past the end, which
    // stops the loop.
    from = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// Compares whole lines, so a number with extra digits or a comma in it does not count as a match.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A demo-board acquisition of 0.5 s at 40 Hz into an ASCII file: one channel with an offset and
// the calibration function "0.5*X".
std::string AcquireAsciiFile(const fs::path& dir) {
  // The result is the file's path on success and an explaining text on failure. Callers tell the
  // two apart with fs::exists and pass the text on as their own output, where it shows up in the
  // failed comparison.
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  const TAcquisitionServices sv = marelog::testing::UnattendedAcquisitionServices(&prompt);
  TAcquisitionRunConfig cfg = marelog::testing::SoftwarePacedDemoTest(dir, 40.0, 0.5, 1);
  cfg.DataFile = (dir / "acquired.dat").string();
  TChannelsElement e;
  e.Name = "Gauge 1";
  e.InterfacePoint = 2;  // the demo board's constant
  e.Gain = 1.0;
  e.CalibFunction = "0.5*X";
  e.Offset = 0.008824;
  cfg.Channels.push_back(e);
  TAcquisitionRun run(sv);
  if (!run.Start(cfg)) return "refused: " + run.RefusalText();
  // The run is driven from here until it is idle, so the file is read only after the acquisition
  // has ended. If that does not happen, a text is returned in place of the path.
  const auto done = marelog::testing::DriveAcquisitionUntil(run, [&] { return run.Idle(); });
  return done ? cfg.DataFile : std::string("the acquisition did not end");
}

// One output of the program: what it shows or writes, reduced to the texts and values that must
// hold the '.'.
struct TOutputCase {
  const char* what;
  std::function<std::string(const fs::path& dir)> output;
  // Parts looked for in the output made under the "C" locale; the outputs under comma locales are
  // compared with that whole text.
  std::vector<std::string> mustHold;
};

// Takes one file through writing, header reading and sample reading, and adds the outcome of each
// stage to one text. A stage that throws ends the text with its message, so a comma locale that
// breaks it gives a different text and not an aborted test.
std::string AcquiredFileReadBack(const fs::path& dir) {
  const std::string file = AcquireAsciiFile(dir);
  if (!fs::exists(file)) return file;
  const std::vector<std::string> lines = Lines(marelog::testing::ReadFileBytes(file));
  std::string out;
  // Each header line adds either " written" or " MISSING", and the case's expected parts include
  // the word "written".
  for (const char* line : {"Marelog 3.863", "Sample frequency: 40 Hz", "Offset: 0.008824 V"})
    out += std::string(line) + (HasLine(lines, line) ? " written; " : " MISSING; ");
  TDataFileTestParameters p;
  std::int32_t gammaType = 0;
  try {
    ReadMarelogHeader(file, p, gammaType, TMainSettings());
  } catch (const std::exception& e) {
    return out + "header not read: " + e.what();
  }
  out += "read back " + FloatToStrGeneral(p.SampleFreq) + " Hz, offset " +
         FloatToStrGeneral(p.Channel.at(0).ZeroVolt) + " V, " + p.Channel.at(0).CalibFunction;
  // The samples through the calibration expression 1.5*(0.5*X), as an analysis reads them.
  TDynamicVectorInteger channels{1};
  // The calibration text comes from the header just read and not from a constant, so the sample
  // reader works with what really went through the file.
  TDynamicVectorString calib{p.Channel.at(0).CalibFunction};
  TDynamicMatrix data;
  TDynamicVector offset(1, 0.0);
  const TMainSettings settings;
  // The initialisers are matched by position, so their order must follow the declaration of
  // TSampleReadRequest. The 1.5 is the outer factor of the expression named above.
  TSampleReadRequest request{file, channels, calib, p.HeadLineNo, 0,     0,
                             0,    0,        1.5,   false,        false, settings};
  TSampleReadResult result{data, offset};
  std::atomic<double> progress{0};
  const std::atomic<bool> stop{false};
  try {
    ReadAsciiSamples(request, result, progress, stop);
  } catch (const std::exception& e) {
    return out + "; samples not read: " + e.what();
  }
  // The acquisition lasts 0.5 s at 40 Hz, so the case expects 0.5 * 40 = 20 samples.
  return out + "; " + std::to_string(result.N) + " samples";
}

// The folder is not used, as the project is written to and read from bytes in memory. The numbers
// 0.07 and 2.5 were chosen with decimals so that a comma or a cut-off fraction would show.
std::string ProjectSavedAndReopened(const fs::path&) {
  TAcquisitionSetup setup;
  setup.Description.SigmaSwell = 0.07;
  setup.Channels.resize(1);
  setup.Channels[0].CalibFunction = "2.5*X";
  std::string out;
  // Both formats are written and read back in turn, each into fresh objects, so nothing left from
  // format 0 can make format 1 look right.
  for (std::int32_t format : {0, 1}) {
    const std::string bytes = AcquisitionProjectBytes(setup, format);
    TAcquisitionSetup back;
    TAcquisitionProjectExtras extras;
    bool newer = false;
    try {
      const double version = ReadAcquisitionProjectBytes(bytes, format, back, extras, newer);
      out += "format " + std::to_string(format) + ": version " + FloatToStrGeneral(version) +
             ", sigma " + FloatToStrGeneral(back.Description.SigmaSwell) + ", " +
             back.Channels.at(0).CalibFunction + "; ";
    } catch (const std::exception& e) {
      out += "format " + std::to_string(format) + " not reopened: " + e.what() + "; ";
    }
  }
  // A file of the oldest layout holds a calibration factor where the function now stands.
  const std::string old = AcquisitionProjectBytesOfVersion(setup, 2.7);
  TAcquisitionSetup back;
  TAcquisitionProjectExtras extras;
  bool newer = false;
  // The factor read from the old layout must come back as the function text "2.5*X", which means
  // the number is turned into text while reading.
  try {
    ReadAcquisitionProjectBytes(old, 0, back, extras, newer);
    out += "version 2.7: " + back.Channels.at(0).CalibFunction;
  } catch (const std::exception& e) {
    out += std::string("version 2.7 not reopened: ") + e.what();
  }
  return out;
}

// Fills in just enough of the input and result records by hand for one report page, so no analysis
// has to run.
std::string ReflectionReportText(const fs::path&) {
  TReflectionAnalysisResultsInputRecord in;
  in.FileName = "/data/a.dat";
  in.FormatDataFile = "ASCII";
  in.SampleFreq = 40.0;
  in.WaterDepth = 0.5;
  in.LengthScale = 1.0;
  in.NoGauges = 2;
  in.GaugeChannelNo = {2, 3};
  in.GaugeCalibFunction = {"0.05*X", "0.05*X"};
  in.DistanceGauges1N = {0.35};
  in.DoFreqDomainAnalysis = true;
  in.Overlap = 0.2;
  in.TaperWidth = 0.1;
  TReflectionAnalysisIrregularResultsOutputRecord res;
  res.SuccesfullFreqDomain = true;
  res.TotalReflectionCoef = 0.4;
  res.SpectralI.Hm0 = 0.1;
  res.DataNoInFFTBlock = 2048;
  res.SubSeriesNo = 4;
  const std::vector<std::string> lines = ReflectionIrregularReportText(
      {"Flume", "me", "today"}, {MakeReflectionIrregularPage(in, res, 0, {})});
  std::string out;
  // Only lines with these words are kept and compared. The coefficient 0.4 set above must appear
  // as 40%, and the block length 2048 without a group separator.
  for (const std::string& line : lines) {
    if (line.find("reflection coefficient") != std::string::npos ||
        line.find("FFT block") != std::string::npos || line.find("Sample") != std::string::npos ||
        line.find("Hmo") != std::string::npos)
      out += line + "\n";
  }
  return out;
}

std::string MainWindowTitle(const fs::path& dir) {
  // The settings file is placed in the case's own folder before the window is created, so the
  // window works with that file and not with the user's settings.
  SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
  TRecordingPrompt prompt;
  std::string title;
  {
    TMainWindowOptions options;
    options.StartedWithoutArguments = false;
    TFormMain main(options);
    main.show();
    QCoreApplication::processEvents();
    title = main.windowTitle().toStdString();
  }
  // Objects released with deleteLater wait for an event loop, and none runs here. Their deletion
  // is forced now, while the settings file of this case is still in place.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SetProgramSettingsFile({});
  return title;
}

std::string FilesDialogFrequency(const fs::path& dir) {
  const std::string file = AcquireAsciiFile(dir);
  if (!fs::exists(file)) return file;
  // The settings and the host functions are shared by the whole program, so they are replaced for
  // this case and put back before returning.
  const TMainSettings saved = MainSettings();
  MainSettings().TempDir = (dir / "tmp").string();
  fs::create_directories(MainSettings().TempDir);
  const QString ini = QString::fromStdString((dir / "settings.ini").string());
  DataFileHost().OpenSettings = [ini] {
    return std::make_unique<QSettings>(ini, QSettings::IniFormat);
  };
  // Stands in for the file dialog, which would wait for a user, and returns the file just
  // acquired.
  DataFileHost().ChooseFiles = [&](QWidget*, const QString&, const QString&, const QString&) {
    return QStringList{QString::fromStdString(file)};
  };
  TRecordingPrompt prompt;  // a box that would wait for a click tells its text here
  std::string cell = "no row";
  {
    // The QPointer turns null if the dialog deletes itself, which makes the delete below harmless
    // in that case.
    QPointer<TFormAddFile> d = new TFormAddFile;
    d->ActionAddFile->trigger();
    // The cell is read only if exactly one row was added; otherwise the text stays "no row" and
    // the case fails on its expected part.
    if (d->ListViewFiles->topLevelItemCount() == 1)
      cell = "Sample Freq. " + d->ListViewFiles->topLevelItem(0)->text(3).toStdString();
    delete d;
  }
  // The lambda above refers to the local variable file, so it must be gone from the host before
  // this function returns.
  DataFileHost() = TDataFileHost();
  MainSettings() = saved;
  // Messages become part of the text, so a box that appears only under a comma locale makes the
  // comparison fail.
  for (const std::string& message : prompt.Messages) cell += "; told: " + message;
  return cell;
}

// A new output is covered by adding a row here: a name for messages, the function that makes the
// text, and the parts it must hold.
const std::vector<TOutputCase>& Cases() {
  static const std::vector<TOutputCase> cases = {
      {"an acquired ASCII file, its header and samples read back",
       AcquiredFileReadBack,
       {"Marelog 3.863 written", "Sample frequency: 40 Hz written", "Offset: 0.008824 V written",
        "read back 40 Hz, offset 0.008824 V, 0.5*X", "; 20 samples"}},
      {"an acquisition project saved and reopened",
       ProjectSavedAndReopened,
       {"format 0: version 3.863, sigma 0.07, 2.5*X", "format 1: version 3.863, sigma 0.07, 2.5*X",
        "version 2.7: 2.5*X"}},
      {"the reflection report's text",
       ReflectionReportText,
       {"Overall amplitude reflection coefficient 40%", "Data no. in FFT block............ 2048",
        "Sample frequency................. 40 Hz"}},
      {"the main window's title", MainWindowTitle, {"Marelog 3.863"}},
      {"the Files dialog's sample frequency", FilesDialogFrequency, {"Sample Freq. 40"}},
  };
  return cases;
}

// Each call works in a new folder, so no run sees files of an earlier one. A null localeName
// leaves the locale as the caller set it.
std::string Observed(const TOutputCase& c, const char* localeName) {
  TempDir dir;
  if (localeName == nullptr) return c.output(dir.path());
  TCommaLocale locale(localeName);
  // A locale that cannot be set yields this text, which differs from the reference, so the test
  // fails on such a PC and does not pass unnoticed.
  if (!locale.Ok()) return "no locale";
  return c.output(dir.path());
}

}  // namespace

TEST(CommaLocaleOutputs, EveryOutputKeepsThePointAndEqualsTheCLocales) {
  // The name is copied into a string because a later setlocale call may overwrite the text the
  // returned pointer refers to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  for (const TOutputCase& c : Cases()) {
    // The reference is checked against the expected parts first. Without that, an output wrong in
    // the same way under each locale would still compare as equal.
    const std::string reference = Observed(c, nullptr);
    for (const std::string& part : c.mustHold) {
      EXPECT_NE(reference.find(part), std::string::npos)
          << c.what << " in the C locale lacks \"" << part << "\":\n"
          << reference;
    }
    for (const char* name : kCommaLocales) {
      EXPECT_EQ(Observed(c, name), reference) << c.what << " under " << name;
    }
  }
  std::setlocale(LC_ALL, previous.c_str());
}

// The program's start-up undoes what the application object took from a comma locale: printf
// and strtod of every library, the default QLocale of validators and spin boxes, and the tick
// labels of a chart made afterwards use '.'.
TEST(CommaLocaleOutputs, TheStartUpSetsThePointForTheCLibraryAndQt) {
  const std::string previousC = std::setlocale(LC_ALL, nullptr);
  const QLocale previousQt;
  for (const char* name : kCommaLocales) {
    TCommaLocale locale(name);
    ASSERT_TRUE(locale.Ok());
    // Qt gets the name without its encoding: "de_DE.UTF-8" would become "de_DE".
    QLocale::setDefault(QLocale(QString::fromLatin1(name).section('.', 0, 0)));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 2.5);
    // Proves that the starting state really writes "2,5". Without it, the checks below could pass
    // although the call had changed nothing.
    ASSERT_STREQ(text, "2,5") << name << ": the locale under test writes no comma";

    UseProgramNumberFormat();
    std::snprintf(text, sizeof text, "%.1f", 2.5);
    EXPECT_STREQ(text, "2.5") << name;
    EXPECT_EQ(std::strtod("0.75", nullptr), 0.75) << name;
    // Checks the group separator as well as the point: a default locale such as US English would
    // give "1,234.5".
    EXPECT_EQ(QLocale().toString(1234.5), "1234.5") << name;
    // The validator takes the default QLocale when it is constructed, so it has to be made after
    // the call under test.
    QDoubleValidator validator(0.0, 100.0, 3);
    QString typed = "5.5";
    int position = 0;
    EXPECT_EQ(validator.validate(typed, position), QValidator::Acceptable) << name;
    QCustomPlot plot;
    // A range from 0 to 1 leads to ticks with fractions, and replot is needed before the labels
    // exist.
    plot.xAxis->setRange(0.0, 1.0);
    plot.replot();
    const QVector<QString> labels = plot.xAxis->tickVectorLabels();
    ASSERT_FALSE(labels.isEmpty()) << name;
    // Labels that were all whole numbers would have no comma either and prove nothing, so at least
    // one must contain a point.
    bool anyPoint = false;
    for (const QString& label : labels) {
      EXPECT_FALSE(label.contains(',')) << name << ": " << label.toStdString();
      anyPoint = anyPoint || label.contains('.');
    }
    EXPECT_TRUE(anyPoint) << name;
    // Dates and times keep the user's formats.
    EXPECT_EQ(std::string(std::setlocale(LC_TIME, nullptr)), name);
  }
  std::setlocale(LC_ALL, previousC.c_str());
  QLocale::setDefault(previousQt);
}
