#pragma once
// The program's help viewer: a window of its own that shows the help pages installed beside the
// program, with Back, Forward and Contents. Links to web pages open in the desktop's browser.
#include <QPagedPaintDevice>
#include <QPushButton>
#include <QTextBrowser>
#include <QWidget>

class TFormHelp : public QWidget {
  Q_OBJECT
 public:
  explicit TFormHelp(QWidget* parent = nullptr);

  // Shows the page (a local HTML file) and remembers it as the contents page.
  void ShowPage(const QString& FileName);
  // Prints the page shown (Print asks for the printer; PrintPage prints on the device given).
  void PrintPage(QPagedPaintDevice* Device) const;

  QTextBrowser* TextBrowserHelp;
  QPushButton* ButtonBack;
  QPushButton* ButtonForward;
  QPushButton* ButtonContents;
  QPushButton* ButtonPrint;
};
