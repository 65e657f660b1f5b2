#include "app/forms/form_help.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <QVBoxLayout>

#include "app/forms/theme_icons.h"

TFormHelp::TFormHelp(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("FormHelp");
  setWindowTitle("Marelog3 Help");
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  ButtonBack = new QPushButton(ThemeIcon("go-previous"), "Back", this);
  ButtonForward = new QPushButton(ThemeIcon("go-next"), "Forward", this);
  ButtonContents = new QPushButton(ThemeIcon("go-home"), "Contents", this);
  bar->addWidget(ButtonBack);
  bar->addWidget(ButtonForward);
  ButtonPrint = new QPushButton(ThemeIcon("document-print"), "Print...", this);
  ButtonPrint->setObjectName("ButtonPrint");
  bar->addWidget(ButtonContents);
  bar->addWidget(ButtonPrint);
  bar->addStretch(1);
  layout->addLayout(bar);
  TextBrowserHelp = new QTextBrowser(this);
  TextBrowserHelp->setObjectName("TextBrowserHelp");
  // Pages of the help stay in the viewer; web addresses go to the browser.
  TextBrowserHelp->setOpenLinks(false);
  connect(TextBrowserHelp, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    if (url.isLocalFile() || url.isRelative() || url.scheme().isEmpty())
      TextBrowserHelp->setSource(TextBrowserHelp->source().resolved(url));
    else
      QDesktopServices::openUrl(url);
  });
  layout->addWidget(TextBrowserHelp, 1);
  ButtonBack->setEnabled(false);
  ButtonForward->setEnabled(false);
  connect(ButtonBack, &QPushButton::clicked, TextBrowserHelp, &QTextBrowser::backward);
  connect(ButtonForward, &QPushButton::clicked, TextBrowserHelp, &QTextBrowser::forward);
  connect(ButtonContents, &QPushButton::clicked, TextBrowserHelp, &QTextBrowser::home);
  connect(TextBrowserHelp, &QTextBrowser::backwardAvailable, ButtonBack, &QWidget::setEnabled);
  connect(TextBrowserHelp, &QTextBrowser::forwardAvailable, ButtonForward, &QWidget::setEnabled);
  connect(ButtonPrint, &QPushButton::clicked, this, [this] {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintPage(&printer);
  });
  resize(760, 640);
}

void TFormHelp::ShowPage(const QString& FileName) {
  TextBrowserHelp->setSource(QUrl::fromLocalFile(FileName));
}

void TFormHelp::PrintPage(QPagedPaintDevice* Device) const {
  TextBrowserHelp->document()->print(Device);
}
