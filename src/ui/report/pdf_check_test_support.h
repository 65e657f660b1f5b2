#pragma once
// Checks of a written PDF with the poppler tools: the pages rendered to PNG (kept under
// test-artefacts/load-reports/ of the working folder for a person to look at) and the text of
// every page.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <string>
#include <vector>

struct TPdfCheck {
  bool ToolsPresent = false;
  int PngPages = 0;
  std::vector<std::string> PageTexts;
};

inline TPdfCheck CheckPdf(const std::string& pdf, const std::string& pngName) {
  TPdfCheck c;
  const QString toppm = QStandardPaths::findExecutable("pdftoppm");
  const QString totext = QStandardPaths::findExecutable("pdftotext");
  if (toppm.isEmpty() || totext.isEmpty()) return c;
  c.ToolsPresent = true;
  const QString dir = QDir::currentPath() + "/test-artefacts/load-reports";
  QDir().mkpath(dir);
  const QString prefix = dir + "/" + QString::fromStdString(pngName.empty() ? "check" : pngName);
  for (const QString& f : QDir(dir).entryList({QFileInfo(prefix).fileName() + "-*.png"}))
    QFile::remove(dir + "/" + f);
  QProcess::execute(toppm, {"-png", "-r", "60", QString::fromStdString(pdf), prefix});
  c.PngPages =
      static_cast<int>(QDir(dir).entryList({QFileInfo(prefix).fileName() + "-*.png"}).size());
  for (int page = 1;; ++page) {
    QProcess p;
    p.start(totext, {"-f", QString::number(page), "-l", QString::number(page), "-layout",
                     QString::fromStdString(pdf), "-"});
    p.waitForFinished(60000);
    if (p.exitCode() != 0) break;
    const std::string text = p.readAllStandardOutput().toStdString();
    if (text.empty()) break;
    c.PageTexts.push_back(text);
    if (page > 100) break;
  }
  return c;
}
