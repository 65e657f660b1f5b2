#pragma once
// The options dialog: report headers and logo, layout, data file formats and masks, file
// associations and the gravitational acceleration. OK checks every field first and applies them
// all only when every one is valid.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/options_rules.h"

class TFormMain;

class TFormAddFilter : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAddFilter(QWidget* parent = nullptr);
  QLineEdit* EditFilter;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
};

class TFormOptions : public QDialog {
  Q_OBJECT
 public:
  explicit TFormOptions(TFormMain* main, QWidget* parent = nullptr);
  ~TFormOptions() override;

  QTabWidget* PageControl1;
  QLineEdit* EditReportHeader1;
  QLineEdit* EditReportHeader2;
  QComboBox* ComboBoxLogo;
  QLabel* ImageReportLogo;
  QPushButton* ButtonLoadUserDefinedLogo;
  QCheckBox* CheckBoxShowRecentOpenedFiles;
  QSpinBox* SpinEditShowRecentOpenedFiles;
  QComboBox* ComboBoxCalcBarAutoHide;
  QComboBox* ComboBoxSpectraPlotMode;
  QComboBox* ComboBoxKVXFormat;
  QLineEdit* EditFileFormatsMaxHeadLines;
  QLineEdit* EditFileFormatsMaxFooterSize;
  QTreeWidget* ListViewFilter;
  QPushButton* ButtonAdd;
  QTreeWidget* ListViewFileAssociations;
  QPushButton* ButtonRegister;
  QLineEdit* EditConstants_GravityAcc;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

  void FormShow();
  void RebuildAssociationList();
  void ComboBoxLogoChange();
  void ButtonLoadUserDefinedLogoClick();
  void ButtonAddClick();
  // Adds a filter caption as a ticked item (what the Add Filter dialog's OK does).
  void AddFilter(const QString& caption);
  void ButtonRegisterClick();
  // True when the options were taken over and the dialog closed.
  bool ButtonOKClick();
  TOptionsFields Fields() const;

 private:
  TFormMain* FMain;
};

extern TFormOptions* FormOptions;
