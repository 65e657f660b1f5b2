#pragma once
// The About box and the splash window shown while the program loads.
#include <QDialog>
#include <QLabel>
#include <QTabWidget>
#include <QUrl>
#include <QWidget>
#include <functional>

class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAbout(QWidget* parent = nullptr);
  QTabWidget* Tabs;  // Marelog, License, Version History, Contact
  // Opens a web or mail link; tells the user when no program could be started for it.
  void OpenLink(const QString& link);
  // The desktop's opener; tests install their own.
  std::function<bool(const QUrl&)> OpenUrl;
};

class TFormSplashScreen : public QWidget {
  Q_OBJECT
 public:
  TFormSplashScreen();
  // Shows the status text and repaints at once (the event loop does not run yet).
  void SetStatus(const QString& text);
  QLabel* LabelLoadStatus2;
};
