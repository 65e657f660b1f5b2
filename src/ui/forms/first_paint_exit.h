#pragma once
// Start-up timing: at the first paint of a window, the steady clock (ns since its epoch, the same
// clock in every process of the machine) is written to standard output as "painted <ns>" and the
// event loop ends. bench_startup uses it in the workbench (MARELOG3_EXIT_WHEN_SHOWN) and in the
// bare Qt window it compares with. Header only, so that the bare window links Qt alone.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace first_paint_exit_detail {
class TEndAtFirstPaint : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !FDone) {
      FDone = true;
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      std::printf("painted %lld\n",
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
      std::fflush(stdout);
      QCoreApplication::exit(0);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool FDone = false;
};
}  // namespace first_paint_exit_detail

// Window must be shown; a repaint is asked for so that a window painted already paints again.
inline void ExitAtFirstPaint(QWidget* Window) {
  Window->installEventFilter(new first_paint_exit_detail::TEndAtFirstPaint(Window));
  Window->update();
}
