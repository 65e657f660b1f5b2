/*
 * Builds the charts' pop-up menus and carries out their commands. AttachChartMenu makes a menu,
 * has AddChartMenuItems fill it and PopUpChartMenu tie it to the right click; each item then calls
 * the free function that copies, saves, prints or edits. Questions to the user go through the one
 * shared ChartMenuPrompts object, and an empty function there means the real Qt dialog. Saving and
 * printing test whether the plot is a TMarelogChart and take a different routine for a plain
 * QCustomPlot. The menu of the channel boxes stands apart and works on a list of check boxes.
 */
#include "ui/charts/chart_popup.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>

#include "presentation/main_window_values.h"
#include "types/errors.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_properties_dialog.h"
#include "ui/forms/ui_prompt.h"

// One object for the whole program, built on the first call. The reference lets a caller replace
// single functions or, by assigning {}, restore the dialogs.
TChartMenuPrompts& ChartMenuPrompts() {
  static TChartMenuPrompts prompts;
  return prompts;
}

void CopyChartToClipboard(QCustomPlot* Chart) {
  if (auto* c = qobject_cast<TMarelogChart*>(Chart)) c->MarkItems();
  QApplication::clipboard()->setImage(Chart->toPixmap().toImage());
}

bool SaveChartAsPicture(QCustomPlot* Chart, QWidget* Owner, std::string* Folder) {
  const QString caption = QStringLiteral("Save As");
  TRememberedFolder graphs(TRememberedFolderKind::Graph);
  const QString folder = QString::fromStdString(Folder ? *Folder : graphs.str());
  const QString filter = QString::fromLatin1(kChartPictureFilter);
  QString name;
  if (ChartMenuPrompts().ChooseSaveFile) {
    name = ChartMenuPrompts().ChooseSaveFile(Owner, caption, folder, filter);
  } else {
    QString selected;
    name = QFileDialog::getSaveFileName(Owner, caption, folder, filter, &selected);
    // A name without extension takes the chosen filter's.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) {
      // The extension is read from the filter text: "plot" with "JPEG picture (*.jpg)" chosen
      // becomes "plot.jpg". Without a match it becomes "plot.png". A name from ChooseSaveFile
      // doesn't pass through here and is used as given.
      const QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(selected);
      name += QStringLiteral(".") + (m.hasMatch() ? m.captured(1) : QStringLiteral("png"));
    }
  }
  if (name.isEmpty()) return false;
  // absolutePath gives no closing slash for an ordinary folder, so one is added: "/data/a.png" is
  // remembered as "/data/". This happens before the writing, so the folder is kept even when the
  // file then fails.
  const std::string chosen = QFileInfo(name).absolutePath().toStdString() + "/";
  if (Folder)
    *Folder = chosen;
  else
    graphs = chosen;
  try {
    if (auto* c = qobject_cast<TMarelogChart*>(Chart))
      SaveChartToFile(c, name.toStdString());
    else
      SavePlotToFile(Chart, name.toStdString());
  } catch (const EMarelogError& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    return false;
  }
  return true;
}

void PrintChartOnPrinter(QCustomPlot* Chart, QWidget* Owner) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  if (ChartMenuPrompts().ChoosePrinter) {
    // Cancelling ends quietly here and at the dialog below; the error message is kept for a print
    // that was started and failed.
    if (!ChartMenuPrompts().ChoosePrinter(printer)) return;
  } else {
    QPrintDialog dialog(&printer, Owner);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  auto* c = qobject_cast<TMarelogChart*>(Chart);
  const bool ok = c ? PrintChart(c, printer) : PrintPlot(Chart, printer);
  if (!ok) UiPrompt().Tell("The chart could not be printed", TPromptKind::Error);
}

void ShowChartProperties(QCustomPlot* Chart, QWidget* Owner, const QString& Title) {
  TFormChartProperties dialog(Chart, Owner);
  dialog.setWindowTitle(Title);
  if (ChartMenuPrompts().ExecDialog)
    ChartMenuPrompts().ExecDialog(&dialog);
  else
    dialog.exec();
}

void AddChartMenuItems(QMenu* Menu, QCustomPlot* Chart, QWidget* Owner,
                       const TChartMenuOptions& Options) {
  auto add = [&](unsigned item, const QString& caption, const char* name, auto action) {
    // Items is a set of bits: cmiCopy | cmiProperties is 9, which leaves out 2 (save) and 4
    // (print).
    if (!(Options.Items & item)) return;
    QAction* a = Menu->addAction(caption);
    a->setObjectName(Options.NamePrefix + QString::fromLatin1(name));
    // Menu is the receiver, so the connection ends with the menu. Chart and Owner are held as
    // plain pointers and must still exist when an item is clicked.
    QObject::connect(a, &QAction::triggered, Menu, action);
  };
  add(cmiCopy, QStringLiteral("Copy to Clipboard"), "CopyToClipboard",
      [Chart] { CopyChartToClipboard(Chart); });
  // Options may be a temporary that is gone before the first click, so the actions capture copies
  // of its members. For the folder just the pointer is copied: the string itself must outlive the
  // menu's use.
  std::string* folder = Options.Folder;
  add(cmiSaveAs, QStringLiteral("Save As..."), "SaveAs",
      [Chart, Owner, folder] { SaveChartAsPicture(Chart, Owner, folder); });
  add(cmiPrint, QStringLiteral("Print"), "Print",
      [Chart, Owner] { PrintChartOnPrinter(Chart, Owner); });
  const QString title = Options.PropertiesTitle;
  const std::function<void()> after = Options.AfterProperties;
  add(cmiProperties, Options.PropertiesCaption, "Properties", [Chart, Owner, title, after] {
    ShowChartProperties(Chart, Owner, title);
    if (after) after();
  });
}

QAction* ChartPropertiesAction(QCustomPlot* Chart, QWidget* Owner, const QString& Name) {
  auto* a = new QAction(QStringLiteral("Properties"), Owner ? static_cast<QObject*>(Owner) : Chart);
  a->setObjectName(Name);
  QObject::connect(a, &QAction::triggered, Chart,
                   [Chart, Owner] { ShowChartProperties(Chart, Owner); });
  return a;
}

void PopUpChartMenu(QCustomPlot* Chart, QMenu* Menu, std::function<void()> BeforePopup) {
  // Qt emits customContextMenuRequested only under this policy; without it the connection below
  // would never fire.
  Chart->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(Chart, &QWidget::customContextMenuRequested, Menu,
                   [Chart, Menu, BeforePopup = std::move(BeforePopup)](const QPoint& at) {
                     // Called at each right click before the menu is shown, so it can still change
                     // the entries.
                     if (BeforePopup) BeforePopup();
                     Menu->popup(Chart->mapToGlobal(at));
                   });
}

QMenu* AttachChartMenu(QCustomPlot* Chart, QWidget* Owner, const TChartMenuOptions& Options,
                       std::function<void()> BeforePopup) {
  auto* menu = new QMenu(Owner ? Owner : Chart);
  menu->setObjectName(Options.NamePrefix + QStringLiteral("Menu"));
  AddChartMenuItems(menu, Chart, Owner, Options);
  PopUpChartMenu(Chart, menu, std::move(BeforePopup));
  return menu;
}

// Boxes is kept as a pointer and read at the click, not now. The list can therefore still grow
// after this call, but it must stay alive as long as Box can be clicked.
QMenu* AttachChannelRangeMenu(QCheckBox* Box, const std::vector<QCheckBox*>* Boxes) {
  auto* menu = new QMenu(Box);
  menu->setObjectName("PopupMenuChannels");
  struct TRange {
    const char* Caption;
    const char* Name;  // object name part: "ThisAndFollowing", "ThisAndAbove"
    bool Following;
  };
  struct TAction {
    const char* Caption;
    const char* Name;
    int Kind;  // 0 activate, 1 deactivate, 2 invert
  };
  for (const TRange& r : {TRange{"This and following channels", "ThisAndFollowing", true},
                          TRange{"This and above channels", "ThisAndAbove", false}}) {
    QMenu* sub = menu->addMenu(QString::fromLatin1(r.Caption));
    for (const TAction& a :
         {TAction{"Activate", "Activate", 0}, TAction{"Deactivate", "Deactivate", 1},
          TAction{"Invert selection", "Invert", 2}}) {
      QAction* item = sub->addAction(QString::fromLatin1(a.Caption));
      item->setObjectName(QString::fromLatin1(a.Name) + QString::fromLatin1(r.Name) +
                          QStringLiteral("Channels"));
      const bool following = r.Following;
      const int kind = a.Kind;
      QObject::connect(item, &QAction::triggered, Box, [Box, Boxes, following, kind] {
        const auto it = std::find(Boxes->begin(), Boxes->end(), Box);
        if (it == Boxes->end()) return;
        const std::size_t t = static_cast<std::size_t>(it - Boxes->begin());
        // A half-open range that includes Box both ways: with five boxes and Box at index 2,
        // following gives 2 up to 5 and above gives 0 up to 3, the end left out.
        const std::size_t from = following ? t : 0, to = following ? Boxes->size() : t + 1;
        // A copy: a box's handler may redraw the column.
        const std::vector<QCheckBox*> boxes(Boxes->begin() + static_cast<std::ptrdiff_t>(from),
                                            Boxes->begin() + static_cast<std::ptrdiff_t>(to));
        // setChecked emits toggled only on a real change, so boxes already in the wanted state set
        // off no handler.
        for (QCheckBox* b : boxes)
          b->setChecked(kind == 0 ? true : kind == 1 ? false : !b->isChecked());
      });
    }
  }
  Box->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(Box, &QWidget::customContextMenuRequested, menu,
                   [Box, menu](const QPoint& at) { menu->popup(Box->mapToGlobal(at)); });
  return menu;
}
