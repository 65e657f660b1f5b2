/*
 * Builds two small windows entirely in code: a tabbed dialog about the program, and a frameless
 * window with a status line for the loading phase. In the dialog, the link labels and the maker
 * button all end in TFormAbout::OpenLink, which passes the address to OpenUrl when that is set and
 * to the desktop otherwise, and warns when the opener reports failure. The splash window has one
 * moving part, the label that SetStatus fills.
 */
#include "app/forms/form_about.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "types/number_text.h"
#include "types/project_stream.h"
#include "ui/forms/ui_prompt.h"

namespace {
QString Title() { return QString::fromStdString("Marelog " + FloatToStrGeneral(MarelogVersion)); }
constexpr const char* kMakerName = "The Marelog3 developers";
constexpr const char* kMakerPage = "https://www.marelog3.org/";
constexpr const char* kProductPage = "https://www.marelog3.org/marelog3/";
}  // namespace

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("FormAbout");
  setWindowTitle("About");
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  // Text, backgrounds and links take the palette's colours, so every tab reads under any theme.
  auto* layout = new QVBoxLayout(this);
  Tabs = new QTabWidget(this);
  Tabs->setObjectName("PageControlAbout");
  // With eliding and scroll buttons both off, a bar that is too narrow has no means of reaching
  // its last tabs. The minimum width set near the end of the constructor therefore has to cover
  // the bar's size hint.
  Tabs->tabBar()->setElideMode(Qt::ElideNone);
  Tabs->setUsesScrollButtons(false);
  auto* page1 = new QWidget;
  auto* l1 = new QVBoxLayout(page1);
  auto* product = new QLabel(QString("<a href=\"%1\">%2</a>").arg(kProductPage, Title()), page1);
  connect(product, &QLabel::linkActivated, this, &TFormAbout::OpenLink);
  QFont big = product->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  product->setFont(big);
  auto* maker = new QLabel(QString("<a href=\"%1\">%2</a>").arg(kMakerPage, kMakerName), page1);
  connect(maker, &QLabel::linkActivated, this, &TFormAbout::OpenLink);
  l1->addWidget(product);
  l1->addWidget(maker);
  auto* purpose =
      new QLabel("A workbench for hydraulic and coastal engineering laboratories.", page1);
  purpose->setWordWrap(true);
  l1->addWidget(purpose);
  l1->addStretch(1);
  Tabs->addTab(page1, "Marelog");
  auto* license = new QPlainTextEdit(
      "This program is provided as it is, without warranty of any kind. Its users check the "
      "results they publish.",
      Tabs);
  license->setReadOnly(true);
  Tabs->addTab(license, "License");
  auto* history = new QPlainTextEdit(Title() + ": the workbench on Qt 6.", Tabs);
  history->setReadOnly(true);
  history->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Tabs->addTab(history, "Version History");
  auto* page4 = new QWidget;
  auto* l4 = new QVBoxLayout(page4);
  l4->addWidget(new QLabel("VERSION: " + Title(), page4));
  // The title holds spaces, so the subject is percent-encoded: "Marelog 3 support" becomes
  // "Marelog%203%20support". Both values go in through one arg call, which fills the markers in a
  // single pass; a "%20" inside the subject is then not mistaken for a marker.
  auto* mail =
      new QLabel(QString("<a href=\"mailto:%1?subject=%2\">%1</a>")
                     .arg(kSupportEMail, QString(QUrl::toPercentEncoding(Title() + " support"))),
                 page4);
  connect(mail, &QLabel::linkActivated, this, &TFormAbout::OpenLink);
  l4->addWidget(mail);
  l4->addStretch(1);
  Tabs->addTab(page4, "Contact");
  layout->addWidget(Tabs);
  auto* logoBar = new QPushButton(kMakerName, this);
  logoBar->setObjectName("ButtonMakerPage");
  connect(logoBar, &QPushButton::clicked, this, [this] { OpenLink(kMakerPage); });
  layout->addWidget(logoBar);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->setObjectName("ButtonBoxClose");
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Wide enough for every tab caption in full.
  const int margins = layout->contentsMargins().left() + layout->contentsMargins().right();
  // With a bar hint of 500 and margins of 9 on each side this gives 500 + 18 + 8 = 526; a hint of
  // 300 gives 326, so the floor of 420 wins.
  setMinimumWidth(std::max(420, Tabs->tabBar()->sizeHint().width() + margins + 8));
  resize(minimumWidth(), 260);
  // TFormMain::HelpAboutExecute creates the dialog on the stack, so closing it must not delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void TFormAbout::OpenLink(const QString& link) {
  const QUrl url(link);
  const bool opened = OpenUrl ? OpenUrl(url) : QDesktopServices::openUrl(url);
  if (opened) return;
  // For a mail link the path is the bare address, without the encoded subject that follows the
  // question mark.
  const bool mail = url.scheme() == "mailto";
  ShowWarningMessage((mail ? "No e-mail program could be started for " + url.path()
                           : "No web browser could be started to show " + link)
                         .toStdString());
}

// The window has no parent, so no other object frees it: whoever creates it must also delete it.
TFormSplashScreen::TFormSplashScreen()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("FormSplashScreen");
  setStyleSheet("background: rgb(50,50,50); color: white;");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(this);
  auto* g = new QVBoxLayout(group);
  g->addWidget(new QLabel("Marelog3 - " + Title(), group));
  layout->addWidget(group);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Status:", this));
  LabelLoadStatus2 = new QLabel(this);
  LabelLoadStatus2->setObjectName("LabelLoadStatus2");
  row->addWidget(LabelLoadStatus2, 1);
  layout->addLayout(row);
  resize(420, 160);
}

void TFormSplashScreen::SetStatus(const QString& text) {
  LabelLoadStatus2->setText(text);
  repaint();
}
