/*
 * Serves HTTP from inside the test's own thread: each accepted socket collects request bytes until
 * the blank line that ends the headers, then gets the fixed reply and is closed. All of it is
 * driven by signals, so the test must keep the event loop running while it waits.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for tests of the update check: it answers every request with
// one fixed response, or never answers.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

class TLoopbackHttpServer : public QObject {
 public:
  enum class TMode { Answer, Silent };
  explicit TLoopbackHttpServer(TMode mode, QByteArray body = {}, int status = 200)
      : FMode(mode), FBody(std::move(body)), FStatus(status) {
    // Port 0 lets the system pick a free port, which Url reads back.
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = FServer.nextPendingConnection()) {
        s->setParent(this);
        ++Requests;
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          FRequest += s->readAll();
          // A request may arrive in pieces, so nothing is sent before the headers are complete.
          if (FMode == TMode::Silent || !FRequest.contains("\r\n\r\n")) return;
          const QByteArray reason = FStatus == 200 ? "OK" : "Not Found";
          s->write("HTTP/1.1 " + QByteArray::number(FStatus) + " " + reason +
                   "\r\nContent-Type: text/plain\r\nContent-Length: " +
                   QByteArray::number(FBody.size()) + "\r\nConnection: close\r\n\r\n" + FBody);
          s->disconnectFromHost();
        });
      }
    });
  }
  QString Url(const QString& path = "/version.txt") const {
    return QString("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path);
  }
  int Requests = 0;

 private:
  QTcpServer FServer;
  TMode FMode;
  QByteArray FBody;
  int FStatus;
  QByteArray FRequest;
};
