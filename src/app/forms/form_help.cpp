#include "app/forms/form_help.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <optional>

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
    placePending_ = false;
    if (url.isLocalFile() || url.isRelative() || url.scheme().isEmpty())
      TextBrowserHelp->setSource(TextBrowserHelp->source().resolved(url));
    else
      QDesktopServices::openUrl(url);
  });
  layout->addWidget(TextBrowserHelp, 1);
  ButtonBack->setEnabled(false);
  ButtonForward->setEnabled(false);
  connect(ButtonBack, &QPushButton::clicked, this, [this] {
    placePending_ = false;
    TextBrowserHelp->backward();
  });
  connect(ButtonForward, &QPushButton::clicked, this, [this] {
    placePending_ = false;
    TextBrowserHelp->forward();
  });
  connect(ButtonContents, &QPushButton::clicked, this, [this] {
    placePending_ = false;
    TextBrowserHelp->home();
  });
  // What the user scrolls to is kept.
  connect(TextBrowserHelp->verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this] { placePending_ = false; });
  // The browser lays a long page out in steps and sizes its scroll bar on an estimate of the
  // page's height until the last step; the real height can leave a place in the page's last
  // screen below the end of the scroll range. While the placing holds, the range keeps room for
  // the place at the top of the view.
  connect(TextBrowserHelp->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          [this](int /*Min*/, int Max) {
            if (placePending_ && placeTop_ > Max)
              TextBrowserHelp->verticalScrollBar()->setMaximum(placeTop_);
          });
  TextBrowserHelp->installEventFilter(this);
  connect(TextBrowserHelp, &QTextBrowser::backwardAvailable, ButtonBack, &QWidget::setEnabled);
  connect(TextBrowserHelp, &QTextBrowser::forwardAvailable, ButtonForward, &QWidget::setEnabled);
  connect(ButtonPrint, &QPushButton::clicked, this, [this] {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintPage(&printer);
  });
  resize(760, 640);
}

void TFormHelp::ShowPage(const QString& FileName) { ShowUrl(QUrl::fromLocalFile(FileName)); }

void TFormHelp::ShowUrl(const QUrl& Url) {
  TextBrowserHelp->setSource(Url);
  place_ = Url.fragment();
  placePending_ = true;
  PlacePage();
}

namespace {

// The top of the named anchor in document coordinates; none when the page does not name it.
std::optional<qreal> AnchorTop(QTextDocument* Doc, const QString& Name) {
  QAbstractTextDocumentLayout* layout = Doc->documentLayout();
  for (QTextBlock b = Doc->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid() || !f.charFormat().isAnchor() ||
          !f.charFormat().anchorNames().contains(Name))
        continue;
      qreal top = layout->blockBoundingRect(b).top();
      if (QTextLayout* l = b.layout()) {
        const QTextLine line = l->lineForTextPosition(f.position() - b.position());
        if (line.isValid()) top += line.y();
      }
      return top;
    }
  }
  return std::nullopt;
}

}  // namespace

void TFormHelp::PlacePage() {
  if (!placePending_) return;
  placeTop_ = -1;
  QScrollBar* bar = TextBrowserHelp->verticalScrollBar();
  if (place_.isEmpty()) {
    bar->setValue(0);
    return;
  }
  const std::optional<qreal> top = AnchorTop(TextBrowserHelp->document(), place_);
  if (!top) {
    TextBrowserHelp->scrollToAnchor(place_);
    return;
  }
  // The page's own top (its title and what it computes) stays in view when the place shows
  // there too.
  const int line = TextBrowserHelp->fontMetrics().lineSpacing();
  const int view = TextBrowserHelp->viewport()->height();
  if (*top + 2 * line <= view) {
    bar->setValue(0);
    return;
  }
  // Where the browser scrolls to the anchor; a place in the page's last screen gets the room
  // below the page's end that puts it at the top of the view too.
  placeTop_ = qRound(*top);
  if (bar->maximum() < placeTop_) bar->setMaximum(placeTop_);
  bar->setValue(placeTop_);
}

bool TFormHelp::eventFilter(QObject* Watched, QEvent* Event) {
  // The browser lays the page out again when it is shown or resized: the place follows, once
  // that is done.
  if (Watched == TextBrowserHelp && placePending_ &&
      (Event->type() == QEvent::Show || Event->type() == QEvent::Resize))
    QTimer::singleShot(0, this, [this] { PlacePage(); });
  return QWidget::eventFilter(Watched, Event);
}

void TFormHelp::PrintPage(QPagedPaintDevice* Device) const {
  TextBrowserHelp->document()->print(Device);
}
