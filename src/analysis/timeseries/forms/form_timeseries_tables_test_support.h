#pragma once
// A Time Series Analysis window for tests of its result side: irregular seas written as small
// ASCII files (two gauges, 20 Hz), taken as the window's file list and analysed.
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/comma_locale.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace timeseries_window_test {

// Twelve components of amplitude `amplitude` (0.40 .. 0.62 Hz) at each of two gauges, `samples`
// samples at 20 Hz, ASCII with tab-separated columns.
inline std::string WriteSea(const marelog::testing::TempDir& dir, const std::string& name,
                            double amplitude, int samples = 2048) {
  const std::string path = (dir / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const marelog::testing::TCNumbersInThisThread cNumbers;  // the fixture's numbers with '.'
  const double fs = 20.0;
  for (int j = 0; j < samples; ++j) {
    const double t = j / fs;
    double a = 0.0, b = 0.0;
    for (int k = 0; k < 12; ++k) {
      const double fr = 0.4 + 0.02 * k;
      a += amplitude * std::sin(2.0 * M_PI * fr * t + 0.7 * k * k);
      b += amplitude * std::sin(2.0 * M_PI * fr * t + 1.3 * k);
    }
    std::fprintf(f, "%.6f\t%.6f\r\n", a, b);
  }
  std::fclose(f);
  return path;
}

// Types the inputs of the two-gauge seas into the window's edits, each followed by its exit:
// no head lines, 20 Hz, channels 1 and 2 with the calibration function, 0.5 m depth, flat bed.
inline void TypeSeaInputs(TFormTimeSeriesMain* Form, const char* Calib = "X") {
  using C = TTimeSeriesControl;
  const std::pair<C, const char*> inputs[] = {
      {C::EditNoHeadlines, "0"},       {C::EditSampleFreq, "20"},  {C::EditGauge1CoulumnNo, "1;2"},
      {C::EditGauge1CalibCoef, Calib}, {C::EditWaterDepth, "0.5"}, {C::EditSeaBedSlope, "0"}};
  for (const auto& [control, text] : inputs) {
    Form->Edit(control)->setText(text);
    emit Form->Edit(control)->editingFinished();
  }
}

struct TWindowFixture {
  marelog::testing::TempDir Dir;
  TRecordingPrompt Prompt;
  std::unique_ptr<TFormTimeSeriesMain> Form;
  std::vector<std::string> Files;

  TWindowFixture() {
    const QString file = QString::fromStdString((Dir / "Marelog3.conf").string());
    DataFileHost().OpenSettings = [file] {
      return std::make_unique<QSettings>(file, QSettings::IniFormat);
    };
    Form = std::make_unique<TFormTimeSeriesMain>();
  }
  ~TWindowFixture() {
    Form.reset();
    DataFileHost() = TDataFileHost();
  }

  static void Type(QLineEdit* e, const char* text) {
    e->setText(text);
    emit e->editingFinished();
  }

  // Takes `count` seas (file k with amplitude 0.01 k) and runs them; success when the run ended
  // with its frequency-domain results shown.
  ::testing::AssertionResult Run(int count) {
    for (int k = 1; k <= count; ++k)
      Files.push_back(WriteSea(Dir, "sea" + std::to_string(k) + ".dat", 0.01 * k));
    Form->NumberOfProcessors = 4;
    Form->TakeQueuedDataFiles(Files);
    TypeSeaInputs(Form.get());
    Form->ButtonStartCalcClick();
    ::testing::AssertionResult ended =
        marelog::testing::QtWaitUntil([&] { return !Form->Running(); }, "the analysis to end");
    if (!ended) return ended;
    if (!Form->GroupBoxOutputFreqDomainAnalysis->isVisibleTo(Form.get()))
      return ::testing::AssertionFailure() << "the frequency-domain results are not shown";
    return ended;
  }
};

}  // namespace timeseries_window_test
