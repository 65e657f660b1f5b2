#pragma once
// The update-check thread: fetches the version text file in the background below the windows and
// keeps its digits and points. The owner reads NewestVersionStr and SuccesfullyChecked only after
// it has seen ThreadFinished true; it waits for the thread and frees it afterwards. quit() (also
// done on destruction) ends a pending request at once as a failed check.
#include <QString>
#include <QThread>
#include <atomic>

class TThreadCheckUpdates : public QThread {
  Q_OBJECT
 public:
  // Starts at once. `readTimeoutMs` bounds the wait for the server (10 s in the program).
  explicit TThreadCheckUpdates(const QString& address, int readTimeoutMs = 10000,
                               QObject* parent = nullptr);
  ~TThreadCheckUpdates() override;

  QString NewestVersionStr;
  bool SuccesfullyChecked = false;
  std::atomic<bool> ThreadFinished{false};

 protected:
  void run() override;  // Execute

 private:
  QString FAddress;
  int FReadTimeoutMs;
};
