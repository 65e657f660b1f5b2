/*
 * Fits a path into a label, loads the logo picture and records a chart as a vector image. The
 * two-argument-free logo loader only fetches the settings and passes them to the other one.
 */
#include "ui/report/report_helpers.h"

#include <QFile>
#include <QImageReader>

#include "presentation/report_rules.h"

void SetPathCaptionToFit(const std::string& Path, int MaxWidth, TReportLabel& Label) {
  // Widths are measured in the label's own font, so the fitted text matches what the label will
  // draw.
  const QFont font = Label.Font();
  Label.SetCaption(
      FitPathCaption(Path, MaxWidth, [&](const std::string& s) { return GetTextWidth(s, font); }));
}

void LoadReportLogo(TReportImage& Image, int ReportLogoNo, const std::string& ProgramDir,
                    const std::string& AppDataDir) {
  const std::string file = ReportLogoFile(ReportLogoNo, ProgramDir, AppDataDir).string();
  QFile f(QString::fromStdString(file));
  if (!f.open(QIODevice::ReadOnly)) return;
  // The format is named because the logo file's extension need not say BMP.
  QImageReader reader(&f, "BMP");
  const QImage picture = reader.read();
  if (!picture.isNull()) Image.Picture = picture;
}

void LoadReportLogo(TReportImage& Image) {
  const TReportLogoSettings& s = ReportLogoSettings();
  LoadReportLogo(Image, s.ReportLogoNo, s.ProgramDir.string(), s.AppDataDir.string());
}

TReportImage* CopyQRChartToMetafileImage(const TReportChart& Chart) {
  TReportImage* image = Chart.Band()->AddImage(Chart.Left, Chart.Top, Chart.Width, Chart.Height);
  image->VectorPicture =
      Chart.Chart()->RecordPicture(Chart.Width, Chart.Height, kReportDeviceDpi / kReportDesignDpi);
  image->VectorSize = QSizeF(Chart.Width, Chart.Height);
  image->Stretch = false;
  // Links the image to the chart it stands in for, so the chart must stay alive while the image
  // does.
  image->CoveredChart = &Chart;
  return image;
}
