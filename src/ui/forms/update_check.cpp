#include "ui/forms/update_check.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "types/worker_thread.h"
#include "ui/update_check.h"

TThreadCheckUpdates::TThreadCheckUpdates(const QString& address, int readTimeoutMs, QObject* parent)
    : QThread(parent), FAddress(address), FReadTimeoutMs(readTimeoutMs > 0 ? readTimeoutMs : 1) {
  ThreadFinished = false;
  start();
}

TThreadCheckUpdates::~TThreadCheckUpdates() {
  // The owner goes (the program ends): the wait for the server ends at once, the check counts as
  // failed, instead of holding the exit until the read time-out.
  quit();
  wait();
}

void TThreadCheckUpdates::run() {
  // Below the windows, yet not SCHED_IDLE (QThread::IdlePriority): on cores that other programs
  // keep busy such a thread hardly runs, and the end of the program, which waits for it, would
  // wait as long (minutes seen while its TLS set-up read the system's certificates).
  LowerThisThreadBelowTheMainThread();
  SuccesfullyChecked = true;
  QString body;
  {
    QNetworkAccessManager http;
    QNetworkRequest request{QUrl(FAddress)};
    request.setTransferTimeout(FReadTimeoutMs);
    request.setMaximumRedirectsAllowed(10);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = http.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A last bound beyond the transfer time-out, should the reply never finish.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(FReadTimeoutMs * 3 + 1000);
    if (!reply->isFinished()) loop.exec();
    if (!reply->isFinished()) {
      reply->abort();
      SuccesfullyChecked = false;
    } else if (reply->error() != QNetworkReply::NoError) {
      SuccesfullyChecked = false;
    } else {
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (status >= 400)
        SuccesfullyChecked = false;
      else
        body = QString::fromUtf8(reply->read(1 << 16));
    }
    delete reply;
  }
  if (SuccesfullyChecked)
    NewestVersionStr = QString::fromStdString(KeepVersionCharacters(body.toStdString()));
  ThreadFinished.store(true, std::memory_order_release);
}
