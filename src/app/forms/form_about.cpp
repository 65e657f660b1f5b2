#include "app/forms/form_about.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "types/number_text.h"
#include "types/project_stream.h"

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
  setStyleSheet("QDialog { background: rgb(50,50,50); } QLabel { color: white; }");
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  auto* page1 = new QWidget;
  auto* l1 = new QVBoxLayout(page1);
  auto* product = new QLabel(
      QString("<a href=\"%1\" style=\"color:white\">%2</a>").arg(kProductPage, Title()), page1);
  product->setOpenExternalLinks(true);
  auto* maker = new QLabel(
      QString("<a href=\"%1\" style=\"color:white\">%2</a>").arg(kMakerPage, kMakerName), page1);
  maker->setOpenExternalLinks(true);
  l1->addWidget(product);
  l1->addWidget(maker);
  tabs->addTab(page1, "Marelog");
  auto* license = new QPlainTextEdit(
      "This program is provided as it is, without warranty of any kind. Its users check the "
      "results "
      "they publish.",
      tabs);
  license->setReadOnly(true);
  tabs->addTab(license, "License");
  auto* history = new QPlainTextEdit(Title() + ": the workbench on Qt 6.", tabs);
  history->setReadOnly(true);
  history->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  tabs->addTab(history, "Version History");
  auto* page4 = new QWidget;
  auto* l4 = new QVBoxLayout(page4);
  l4->addWidget(new QLabel("VERSION: " + Title(), page4));
  auto* mail =
      new QLabel(QString("<a href=\"mailto:%1?subject=%2\" style=\"color:white\">%1</a>")
                     .arg(kSupportEMail, QString(QUrl::toPercentEncoding(Title() + " support"))),
                 page4);
  mail->setOpenExternalLinks(true);
  l4->addWidget(mail);
  tabs->addTab(page4, "Contact");
  layout->addWidget(tabs);
  auto* logoBar = new QPushButton(kMakerName, this);
  connect(logoBar, &QPushButton::clicked, this,
          [] { QDesktopServices::openUrl(QUrl(kMakerPage)); });
  layout->addWidget(logoBar);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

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
