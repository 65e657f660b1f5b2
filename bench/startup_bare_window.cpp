// The bare Qt program bench_startup compares the workbench's start with: one QMainWindow of the
// workbench's default size, shown; it ends at its first paint, writing the time.
#include <QApplication>
#include <QMainWindow>

#include "ui/forms/first_paint_exit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(1024, 768);
  window.show();
  ExitAtFirstPaint(&window);
  return QApplication::exec();
}
