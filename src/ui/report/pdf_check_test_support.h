#pragma once
// Checks of a written PDF with the poppler tools: the pages rendered to PNG (kept under
// test-artefacts/load-reports/ of the working folder for a person to look at) and the text of
// every page.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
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
  const QString name = QString::fromStdString(pngName.empty() ? "check" : pngName);
  // The pages are rendered and counted in a folder of this check's own (another test program may
  // check a PDF of the same name at the same time), then put in place of the earlier ones.
  const QTemporaryDir own(dir + "/.render-XXXXXX");
  if (!own.isValid()) return c;
  QProcess::execute(toppm,
                    {"-png", "-r", "60", QString::fromStdString(pdf), own.path() + "/" + name});
  const QStringList pages = QDir(own.path()).entryList({name + "-*.png"});
  c.PngPages = static_cast<int>(pages.size());
  for (const QString& f : QDir(dir).entryList({name + "-*.png"})) QFile::remove(dir + "/" + f);
  for (const QString& f : pages) QFile::rename(own.path() + "/" + f, dir + "/" + f);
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
