#pragma once
// The program's help viewer: a window of its own that shows the help pages installed beside the
// program, with Back, Forward and Contents. Links to web pages open in the desktop's browser.
#include <QPagedPaintDevice>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class TFormHelp : public QWidget {
  Q_OBJECT
 public:
  explicit TFormHelp(QWidget* parent = nullptr);

  // Shows the page (a local HTML file) and remembers it as the contents page.
  void ShowPage(const QString& FileName);
  // Shows a page of the help from its top; a place the address names that would not show there
  // is scrolled to the top of the view instead. The view keeps that placing while it takes its
  // size, until the user scrolls or follows a link.
  void ShowUrl(const QUrl& Url);
  // Prints the page shown (Print asks for the printer; PrintPage prints on the device given).
  void PrintPage(QPagedPaintDevice* Device) const;

  QTextBrowser* TextBrowserHelp;
  QPushButton* ButtonBack;
  QPushButton* ButtonForward;
  QPushButton* ButtonContents;
  QPushButton* ButtonPrint;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void PlacePage();
  bool placePending_ = false;
  QString place_;
  // The scroll position that puts the place at the top of the view; -1 when there is none.
  int placeTop_ = -1;
};
