/*
 * Lets the user choose which kind of component window receives a queue of data files. Other code
 * fills Files and calls ShowQueue, which lists the names and brings the dialog to the front. OK
 * asks FormMain for a new window of the chosen kind and passes it the queue. Files lasts only for
 * one showing: closing or hiding the dialog empties it, so the handover must come before close().
 */
#include "app/forms/form_select_type_of_analysis.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "app/component_table.h"
#include "app/forms/component_window.h"
#include "app/forms/form_main.h"
#include "ui/forms/ui_prompt.h"

TFormSelectTypeOfAnalysis* FormSelectTypeOfAnalysis = nullptr;

TFormSelectTypeOfAnalysis::TFormSelectTypeOfAnalysis(QWidget* parent) : QDialog(parent) {
  setObjectName("FormSelectTypeOfAnalysis");
  setWindowTitle("Select Type of Analysis...");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Data files:", this));
  ListBoxFiles = new QListWidget(this);
  ListBoxFiles->setObjectName("ListBoxFiles");
  ListBoxFiles->setSelectionMode(QAbstractItemView::NoSelection);
  ListBoxFiles->setMinimumWidth(420);
  layout->addWidget(ListBoxFiles, 1);
  layout->addWidget(new QLabel("Type of Analysis:", this));
  ComboBoxTypeOfAnalysis = new QComboBox(this);
  ComboBoxTypeOfAnalysis->setObjectName("ComboBoxTypeOfAnalysis");
  // Items are added in SelectTypeChoices() order, so a combo box index is also an index into that
  // list. RefreshChoices and ButtonOKClick rely on this.
  for (const TSelectTypeChoice& c : SelectTypeChoices()) ComboBoxTypeOfAnalysis->addItem(c.Caption);
  ComboBoxTypeOfAnalysis->setCurrentIndex(0);
  layout->addWidget(ComboBoxTypeOfAnalysis);
  auto* buttons = new QHBoxLayout;
  ButtonOK = new QPushButton("OK", this);
  ButtonCancel = new QPushButton("Cancel", this);
  buttons->addStretch(1);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
  connect(ButtonOK, &QPushButton::clicked, this, &TFormSelectTypeOfAnalysis::ButtonOKClick);
  connect(ButtonCancel, &QPushButton::clicked, this, &TFormSelectTypeOfAnalysis::ButtonCancelClick);
  RefreshChoices();
}

void TFormSelectTypeOfAnalysis::RefreshChoices() {
  // If the model is not a QStandardItemModel, no item is greyed out, but the fallback selection
  // below and the check in ButtonOKClick still apply.
  auto* model = qobject_cast<QStandardItemModel*>(ComboBoxTypeOfAnalysis->model());
  const auto& choices = SelectTypeChoices();
  for (int i = 0; i < static_cast<int>(choices.size()); ++i) {
    const bool available = ComponentAvailable(choices[static_cast<std::size_t>(i)].Kind);
    if (QStandardItem* item = model ? model->item(i) : nullptr) {
      item->setEnabled(available);
      item->setToolTip(available ? QString() : QString(kNotAvailableInThisVersion));
    }
  }
  const int current = ComboBoxTypeOfAnalysis->currentIndex();
  if (current >= 0 && current < static_cast<int>(choices.size()) &&
      ComponentAvailable(choices[static_cast<std::size_t>(current)].Kind))
    return;
  // With entries 0 and 1 unavailable and 2 available, a current index of 0 moves to 2. If none is
  // available, the selection stays and OK answers with the message.
  for (int i = 0; i < static_cast<int>(choices.size()); ++i)
    if (ComponentAvailable(choices[static_cast<std::size_t>(i)].Kind)) {
      ComboBoxTypeOfAnalysis->setCurrentIndex(i);
      return;
    }
}

void TFormSelectTypeOfAnalysis::ShowQueue() {
  if (Files.empty()) return;
  // Cleared first because the whole queue is listed again: two names shown plus one newly queued
  // must give three rows, not five.
  ListBoxFiles->clear();
  for (const std::string& name : Files) ListBoxFiles->addItem(QString::fromStdString(name));
  // A dialog that is already visible gets no new show event, so showEvent alone would not refresh
  // it.
  RefreshChoices();
  show();
  raise();
  activateWindow();
}

void TFormSelectTypeOfAnalysis::showEvent(QShowEvent* event) {
  RefreshChoices();
  QDialog::showEvent(event);
}

void TFormSelectTypeOfAnalysis::ButtonOKClick() {
  const int index = ComboBoxTypeOfAnalysis->currentIndex();
  const auto& choices = SelectTypeChoices();
  // currentIndex() is -1 when nothing is selected.
  if (index < 0 || index >= static_cast<int>(choices.size())) return;
  const TSelectTypeChoice& choice = choices[static_cast<std::size_t>(index)];
  if (Files.empty()) {
    // The queue was emptied while the dialog was open: nothing to hand over.
    close();
    return;
  }
  // Returns without closing, so the queue survives and the user can pick another type.
  if (!ComponentAvailable(choice.Kind) || !FormMain) {
    UiPrompt().Tell(std::string(choice.Caption) + ": " + kNotAvailableInThisVersion,
                    TPromptKind::Information);
    return;
  }
  TComponentWindow* window = FormMain->NewCalcExecute(choice.Kind);
  if (window) {
    // Show Signal takes the first queued file only.
    if (choice.Kind == TComponentKind::ShowSampledSignal)
      window->TakeQueuedDataFiles({Files.front()});
    else
      window->TakeQueuedDataFiles(Files);
  }
  close();
}

void TFormSelectTypeOfAnalysis::ButtonCancelClick() { close(); }

void TFormSelectTypeOfAnalysis::closeEvent(QCloseEvent* event) {
  Files.clear();
  ListBoxFiles->clear();
  QDialog::closeEvent(event);
}

void TFormSelectTypeOfAnalysis::hideEvent(QHideEvent* event) {
  // A spontaneous hide comes from the window system, for example on minimising, and keeps the
  // queue. A hide by the program ends the showing even without a close event.
  if (!event->spontaneous()) {
    Files.clear();
    ListBoxFiles->clear();
  }
  QDialog::hideEvent(event);
}
