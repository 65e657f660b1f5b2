// Entry point of the Marelog3 workbench.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Marelog3");
  QApplication::setApplicationName("Marelog3");
  QMainWindow window;
  window.setWindowTitle("Marelog3");
  window.setCentralWidget(new QMdiArea(&window));
  window.resize(1200, 800);
  window.show();
  return QApplication::exec();
}
