// The bare Qt program bench_startup compares the workbench's start with: one QMainWindow of the
// workbench's default size with text to lay out and draw, as the workbench has (the menu bar of
// its five menus, a status bar text and a label in the window), so that both load and use the
// fonts before their first paint; shown, it ends at its first paint, writing the time.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include "ui/forms/first_paint_exit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Bare window");
  for (const char* menu : {"&File", "&Edit", "&View", "&Window", "&Help"})
    window.menuBar()->addMenu(menu)->addAction("Item");
  window.setCentralWidget(new QLabel("A bare Qt window with text"));
  window.statusBar()->showMessage("Ready");
  window.resize(1024, 768);
  window.show();
  ExitAtFirstPaint(&window);
  return QApplication::exec();
}
