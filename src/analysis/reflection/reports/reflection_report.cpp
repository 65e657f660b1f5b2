/*
 * Turns the analysis results of one wave type into a finished report and runs its modal preview.
 * Build checks the source pointers, creates a TBuiltReport around the matching layout form and
 * fills that form in a fixed order: pages, values, layout. While this runs, an optional progress
 * window receives updates through the form's Progress callback, which is cleared before the report
 * is handed out. After that, the output methods simply forward to the filled form.
 */
#include "analysis/reflection/reports/reflection_report.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <type_traits>

#include "analysis/reflection/reports/reflection_report_bichromatic.h"
#include "analysis/reflection/reports/reflection_report_irregular.h"
#include "analysis/reflection/reports/reflection_report_regular.h"
#include "types/errors.h"
#include "ui/report/report_preview.h"

// A negative file count becomes 0 first, because the cast to size_t would turn it into a huge
// vector size. For example, tests 3 to 10 with 5 files give StartPageIndex 2 and 3 pages.
TReflectionReportRange ReflectionReportRange(std::int32_t RangeStart, std::int32_t RangeEnd,
                                             std::int32_t NoDataFiles) {
  // One page per data file.
  const TReportPageRange r =
      ReportPageRange(std::vector<int>(static_cast<std::size_t>(std::max(0, NoDataFiles)), 1),
                      RangeStart, RangeEnd);
  return {r.StartPageIndex, r.NoPages};
}

TReflectionReport::~TReflectionReport() = default;

namespace {
// Ends a local event loop when the watched window is hidden or closed.
class THideWatcher : public QObject {
 public:
  explicit THideWatcher(QEventLoop& loop) : loop_(loop) {}
  // Only observes: the base class returns false, so the event still reaches the watched window.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide || event->type() == QEvent::Close) loop_.quit();
    return QObject::eventFilter(watched, event);
  }

 private:
  // Held by reference, so the loop must outlive the watcher; Preview declares the loop first for
  // that reason.
  QEventLoop& loop_;
};
}  // namespace

// Blocks the caller in a local event loop until the preview is hidden or closed. The preview is
// destroyed on return, after the parent window has been enabled again.
void TReflectionReport::Preview(QWidget* Parent) {
  std::unique_ptr<TFormReportPreview> preview = MakePreview(Parent);
  preview->setWindowModality(Qt::ApplicationModal);
  QWidget* top = Parent ? Parent->window() : nullptr;
  if (top) top->setEnabled(false);
  QEventLoop loop;
  THideWatcher watcher(loop);
  preview->installEventFilter(&watcher);
  preview->show();
  // If the window is not visible after show(), no later hide event would end the loop, so it is
  // not entered.
  if (preview->isVisible()) loop.exec();
  preview->removeEventFilter(&watcher);
  if (top) top->setEnabled(true);
}

namespace {

// "Preparing Report": shown while the pages of a report are made.
class TFormInfoPrepareReport : public QDialog {
 public:
  // Shows itself and processes events at once, because Build does not return to the main event
  // loop and the window would otherwise stay unpainted.
  TFormInfoPrepareReport() {
    setWindowTitle("Preparing Report");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setStyleSheet("background: white;");
    setFixedSize(404, 138);
    Label1 = new QLabel("Creating objects in report", this);
    QFont f = Label1->font();
    f.setPixelSize(16);
    Label1->setFont(f);
    Label1->move(112, 32);
    GaugeProgressReport = new QProgressBar(this);
    // The bar is empty at -100 and full at 0, so SetProgress takes values in that range.
    GaugeProgressReport->setRange(-100, 0);
    GaugeProgressReport->setValue(-100);
    GaugeProgressReport->setGeometry(0, 138 - 49, 404, 49);
    show();
    QApplication::processEvents();
  }
  void SetProgress(int value) {
    GaugeProgressReport->setValue(value);
    // repaint() draws immediately, whereas update() would wait for an event loop that is not
    // running during Build.
    repaint();
  }
  QLabel* Label1;
  QProgressBar* GaugeProgressReport;
};

TReportProjectInfo ProjectInfo(const TReflectionReportSource& s) {
  // Matched by position, so the order must follow the members of TReportProjectInfo.
  return {s.ProjectInfoTitle, s.ProjectInfoDrawnBy, s.ProjectInfoDate, s.ProjectInfoDateAcq,
          s.ProjectInfoRemarks};
}

// One built report of a wave type on its layout.
template <typename Form>
class TBuiltReport : public TReflectionReport {
 public:
  TBuiltReport(std::int32_t waveType, TReportSettings settings, TReportProjectInfo info)
      : TReflectionReport(waveType), form_(std::move(settings)), info_(std::move(info)) {}
  Form& form() { return form_; }
  std::int32_t NoPages() const override { return form_.NoPages(); }
  TPreparedReport Prepared() const override { return form_.PrepareReport(); }
  std::unique_ptr<TFormReportPreview> MakePreview(QWidget* Parent) const override {
    return form_.MakePreview(Parent);
  }
  bool Print(QWidget* Parent) const override { return form_.PrintWithDialog(Parent); }
  void SaveReportFile(const std::string& FileName) const override {
    form_.SaveReportFile(FileName);
  }
  void SavePdf(const std::string& FileName) override { form_.ExportPdf(FileName); }
  void SaveReportAsText(const std::string& FileName) const override {
    form_.SaveReportAsText(FileName, info_);
  }
  std::vector<std::string> ReportTextLines() const override { return form_.ReportTextLines(info_); }

 private:
  Form form_;
  // Kept because the text outputs need the project texts again after Build has ended.
  TReportProjectInfo info_;
};

// Called inside the chosen case of Build, so only the output array of the selected wave type has
// to be set.
template <typename Output>
const Output& Require(const Output* output) {
  if (!output) throw EMarelogError("The report has no results of its wave type");
  return *output;
}

}  // namespace

std::unique_ptr<TReflectionReport> TReflectionReport::Build(const TReflectionReportSource& Source,
                                                            bool ShowProgress) {
  if (!Source.InputArray) throw EMarelogError("The report has no input records");
  const auto& in = *Source.InputArray;
  const int start = Source.Range.StartPageIndex;
  const int pages = std::max(0, Source.Range.NoPages);
  const TReportProjectInfo info = ProjectInfo(Source);
  // Owned by this scope, so the window disappears on return and also when a step throws.
  std::unique_ptr<TFormInfoPrepareReport> progress;
  // A widget cannot exist without a QApplication, so a run without one builds silently.
  if (ShowProgress && QApplication::instance())
    progress = std::make_unique<TFormInfoPrepareReport>();
  auto wire = [&](TReportFrame& frame) {
    // The callback refers to the local progress pointer and must not outlive Build; hence Progress
    // is reset once the form is filled.
    if (progress) frame.Progress = [&](int v) { progress->SetProgress(v); };
  };
  // The regular and bichromatic reports are built alike: pages, values, then layout.
  auto nonlinear = [&](auto form, int waveType,
                       const auto& out) -> std::unique_ptr<TReflectionReport> {
    using Form = typename decltype(form)::type;
    // The form argument is an empty type_identity value that only carries the layout class to
    // instantiate.
    auto r = std::make_unique<TBuiltReport<Form>>(waveType, Source.Settings, info);
    auto& f = r->form();
    wire(f);
    f.MakeReportPages(start, pages, in, out, progress != nullptr);
    f.MakeReportValues(start, pages, in, out, info);
    f.MakeReportLayout(start, pages, in);
    f.Progress = nullptr;
    return r;
  };
  switch (Source.WaveType) {
    case 0: {
      const auto& out = Require(Source.IrregularOutput);
      auto r = std::make_unique<TBuiltReport<TFormQReportReflection>>(0, Source.Settings, info);
      auto& f = r->form();
      wire(f);
      // Built apart from the other two types because its pages depend on three display options and
      // its values also take the test parameters.
      f.MakeReportPages(Source.ShowExtraTimeSeriesPage, Source.ShowBattjesDist,
                        Source.ShowGlukhovskyDist, start, pages, in, out, progress != nullptr);
      f.MakeReportValues(start, pages, in, out, Source.TestData, info);
      f.MakeReportLayout(start, pages, in);
      f.Progress = nullptr;
      return r;
    }
    case 1:
      return nonlinear(std::type_identity<TFormQReportReflectionRegular>{}, 1,
                       Require(Source.RegularOutput));
    case 2:
      return nonlinear(std::type_identity<TFormQReportReflectionBichromatic>{}, 2,
                       Require(Source.BichromaticOutput));
    default:
      throw EMarelogError("Unknown wave type of the reflection report");
  }
}
