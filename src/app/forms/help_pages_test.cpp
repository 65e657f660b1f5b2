// The help as a user meets it: F1 in every component window opens the component's own page, at
// the place that describes the field with the focus; every page has a title, a stylesheet that
// exists, links that resolve, renders in the viewer and prints.
#include "app/help_pages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <map>
#include <set>
#include <string>

#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/forms/form_configure_boards_channels.h"
#include "acquisition/forms/form_data_acquisition.h"
#include "analysis/shared/open_in.h"
#include "app/component_table.h"
#include "app/forms/built_components.h"
#include "app/forms/curve_fitting_component.h"
#include "app/forms/data_acquisition_component.h"
#include "app/forms/data_file_conversion_component.h"
#include "app/forms/directional_component.h"
#include "app/forms/filtering_component.h"
#include "app/forms/form_help.h"
#include "app/forms/form_main.h"
#include "app/forms/generate_time_series_component.h"
#include "app/forms/post_analyses_component.h"
#include "app/forms/pressure_to_elevation_component.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/reflection_component.h"
#include "app/forms/shell_test_support.h"
#include "app/forms/show_signal_component.h"
#include "app/forms/signal_compare_modify_components.h"
#include "app/forms/structure_components.h"
#include "app/forms/timeseries_component.h"
#include "app/forms/wave_calculator_components.h"
#include "app/forms/wave_gauge_calibration_component.h"
#include "app/main_window_settings.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/test_support.h"
#include "tools/forms/calculator_window.h"
#include "tools/forms/form_generate_time_series.h"
#include "tools/forms/form_more_options_generate_time_series.h"

namespace {

using marelog::testing::TempDir;

struct TAllComponents {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TSimulatedOpenLayers noBoards{""};
  TAllComponents() {
    SetDefaultOpenLayersBackend(&noBoards);
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterBuiltComponents();
  }
  ~TAllComponents() {
    for (const TComponentInfo& info : ComponentTable()) RegisterComponentFactory(info.Kind, {});
    // The hand-overs between components that the registrations set up.
    OpenIn3DWaveAnalysisHook() = {};
    OpenInReflectionAnalysisHook() = {};
    OpenInTimeSeriesAnalysisHook() = {};
    OpenInFilteringHook() = {};
    OpenInPressureToElevationHook() = {};
    OpenInShowSignalHook() = {};
    OpenInWaveGaugeCalibrationHook() = {};
    CalculatorServices() = TCalculatorServices();
    SetDefaultOpenLayersBackend(nullptr);
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

QDir HelpDir() { return QFileInfo(QString(MARELOG_INSTALLED_HELP)).dir(); }

QString ReadPage(const QString& name) {
  QFile f(HelpDir().filePath(name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

QString PageTitle(const QString& text) {
  const auto m = QRegularExpression("<title>([^<]*)</title>").match(text);
  return m.hasMatch() ? m.captured(1) : QString();
}

// The places a page names (anchors by name or id).
QSet<QString> PlacesOf(const QString& text) {
  QSet<QString> names;
  const QRegularExpression re("<a\\s+[^>]*(?:name|id)=\"([^\"]+)\"");
  for (auto it = re.globalMatch(text); it.hasNext();) names.insert(it.next().captured(1));
  return names;
}

// The input fields of a window a user can put the focus in: edits, choices, lists and tables.
std::vector<QWidget*> InputFields(QWidget* window) {
  std::vector<QWidget*> fields;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || !w->isVisibleTo(window) || !w->isEnabled()) continue;
    if (w->focusPolicy() == Qt::NoFocus) continue;
    // The edit inside a combo or spin box is part of that box.
    if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QComboBox*>(w->parentWidget()) ||
                                        qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
      continue;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w))
      fields.push_back(w);
  }
  return fields;
}

// F1 in every component window shows its own page, titled with the component's name, and F1 on
// each input field lands on a place of that page (the field's own, or that of its group).
TEST(HelpPages, F1InEveryComponentWindowOpensItsPageAtTheFocusedField) {
  TAllComponents shell;
  TFormMain main(TMainWindowOptions{false});
  main.HelpFile = MARELOG_INSTALLED_HELP;
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  for (const TComponentInfo& info : ComponentTable()) {
    SCOPED_TRACE(info.ButtonText);
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QAction* action = main.NewCalcActions[static_cast<std::size_t>(info.Kind)];
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    QCoreApplication::processEvents();
    TComponentWindow* w = main.ActiveComponentWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Kind(), info.Kind);
    const QString pageName = QString::fromUtf8(ComponentHelpPage(info.Kind));
    const QString page = ReadPage(pageName);
    ASSERT_FALSE(page.isEmpty()) << pageName.toStdString();
    EXPECT_EQ(PageTitle(page).toStdString(), ComponentHelpTitle(info.Kind));
    const QSet<QString> places = PlacesOf(page);

    // The key itself, from the window.
    QWidget* target = QApplication::focusWidget();
    if (!target || !w->isAncestorOf(target)) target = w;
    QTest::keyClick(target, Qt::Key_F1);
    ASSERT_NE(main.HelpWindow(), nullptr);
    QTextBrowser* browser = main.HelpWindow()->TextBrowserHelp;
    EXPECT_EQ(browser->source().fileName(), pageName);
    EXPECT_EQ(browser->documentTitle().toStdString(), ComponentHelpTitle(info.Kind));

    const std::vector<QWidget*> fields = InputFields(w);
    EXPECT_FALSE(fields.empty()) << "no input field found in the window";
    for (QWidget* field : fields) {
      field->setFocus();
      QCoreApplication::processEvents();
      if (QApplication::focusWidget() != field) continue;
      main.HelpContents->trigger();
      const QUrl shown = browser->source();
      EXPECT_EQ(shown.fileName(), pageName);
      EXPECT_FALSE(shown.fragment().isEmpty()) << "no place on " << pageName.toStdString()
                                               << " for " << field->objectName().toStdString();
      EXPECT_TRUE(shown.fragment().isEmpty() || places.contains(shown.fragment()));
      main.activateWindow();
      w->setFocus();
      QCoreApplication::processEvents();
    }
  }
}

// Every page: a title, the one stylesheet, links to pages and places that exist, no page left
// unreached from the contents, and no word of components missing from this version.
TEST(HelpPages, EveryPageIsLinkedStyledAndComplete) {
  const QDir dir = HelpDir();
  const QStringList pages = dir.entryList({"*.html"}, QDir::Files);
  std::map<QString, QString> texts;
  std::map<QString, QSet<QString>> places;
  for (const QString& p : pages) {
    texts[p] = ReadPage(p);
    places[p] = PlacesOf(texts[p]);
  }
  for (const TComponentInfo& info : ComponentTable())
    EXPECT_TRUE(texts.count(ComponentHelpPage(info.Kind))) << ComponentHelpPage(info.Kind);
  for (const char* general : {"index.html", "main.html", "options.html", "datafiles.html"})
    EXPECT_TRUE(texts.count(general)) << general;

  const QRegularExpression hrefRe("href=\"([^\"]*)\"");
  std::set<QString> reached{"index.html"};
  for (const auto& [p, text] : texts) {
    SCOPED_TRACE(p.toStdString());
    EXPECT_FALSE(PageTitle(text).isEmpty());
    EXPECT_TRUE(text.contains("<link rel=\"stylesheet\" type=\"text/css\" href=\"help.css\">"));
    EXPECT_FALSE(text.contains(kNotAvailableInThisVersion));
    for (auto it = hrefRe.globalMatch(text); it.hasNext();) {
      const QUrl url(it.next().captured(1));
      if (!url.scheme().isEmpty()) continue;  // web and mail addresses
      const QString target = url.path().isEmpty() ? p : url.path();
      if (!target.endsWith(".html")) {
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(target))) << target.toStdString();
        continue;
      }
      ASSERT_TRUE(texts.count(target)) << url.toString().toStdString();
      reached.insert(target);
      if (url.hasFragment()) {
        EXPECT_TRUE(places[target].contains(url.fragment())) << url.toString().toStdString();
      }
    }
  }
  for (const QString& p : pages) EXPECT_TRUE(reached.count(p)) << p.toStdString();
  // The index lists every component under its side-bar group.
  const QString& index = texts["index.html"];
  for (const char* group : SideBarCategories()) EXPECT_TRUE(index.contains(group)) << group;
  for (const TComponentInfo& info : ComponentTable())
    EXPECT_TRUE(index.contains(QString("href=\"") + ComponentHelpPage(info.Kind) + "\""))
        << info.ButtonText;
}

// Each page shows in the viewer with its stylesheet applied and prints to PDF; the pictures are
// kept for a look by eye.
TEST(HelpPages, EveryPageRendersInTheViewerAndPrints) {
  TFormHelp help;
  help.resize(760, 900);
  help.show();
  const QDir dir = HelpDir();
  const QString out = QString(MARELOG_TEST_ARTEFACT_DIR) + "/help";
  QDir().mkpath(out);
  for (const QString& p : dir.entryList({"*.html"}, QDir::Files)) {
    SCOPED_TRACE(p.toStdString());
    help.ShowPage(dir.filePath(p));
    QCoreApplication::processEvents();
    QTextDocument* doc = help.TextBrowserHelp->document();
    EXPECT_FALSE(doc->toPlainText().trimmed().isEmpty());
    EXPECT_EQ(help.TextBrowserHelp->documentTitle(), PageTitle(ReadPage(p)));
    EXPECT_TRUE(help.grab().save(out + "/" + QFileInfo(p).baseName() + ".png"));
    // Printed to a file of this run's own (another run of the tests may print the same page at
    // the same time), then put among the pictures.
    const QString pdf = out + "/" + QFileInfo(p).baseName() + ".pdf";
    const QString printed = pdf + "." + QString::number(QCoreApplication::applicationPid());
    {
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(printed);
      help.PrintPage(&printer);
    }
    QFile f(printed);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    f.close();
    QFile::remove(pdf);
    QFile::rename(printed, pdf);
  }
}

}  // namespace

namespace {

// Runs what the events so far have posted (the viewer places its page after a layout).
void Flush() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// The help opens at the top of its page when the place asked for shows there; a place further
// down is put at the top of the view. Shown or hidden when asked, and at whatever size the
// viewer then takes, the page is placed so; what the user scrolls to is kept.
TEST(HelpPages, TheViewerOpensAtThePageTopUnlessThePlaceIsFurtherDown) {
  const QString page = HelpDir().filePath("acquisition.html");
  const auto url = [&](const char* place) {
    QUrl u = QUrl::fromLocalFile(page);
    if (*place) u.setFragment(place);
    return u;
  };
  // The top of a place in the page laid out whole at the viewer's size (the browser's own scroll
  // to it stops short in the page's last screen once the layout is complete).
  const auto browserPlace = [&](const char* place, QSize size) {
    TFormHelp probe;
    probe.resize(size);
    probe.show();
    probe.TextBrowserHelp->setSource(url(""));
    QCoreApplication::processEvents();
    QTextDocument* doc = probe.TextBrowserHelp->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!f.charFormat().isAnchor() || !f.charFormat().anchorNames().contains(place)) continue;
        qreal top = doc->documentLayout()->blockBoundingRect(b).top();
        const QTextLine line = b.layout()->lineForTextPosition(f.position() - b.position());
        if (line.isValid()) top += line.y();
        return qRound(top);
      }
    ADD_FAILURE() << "the page names no place " << place;
    return -1;
  };
  for (const bool shownFirst : {true, false}) {
    SCOPED_TRACE(shownFirst ? "shown first" : "placed while hidden");
    struct TCase {
      const char* place;
      bool top;  // the page's top stays in view
    };
    for (const TCase c :
         {TCase{"", true}, TCase{"EditSampleFreq", true}, TCase{"GroupBoxInput", true},
          TCase{"example", false}, TCase{"outputs", false}}) {
      SCOPED_TRACE(c.place);
      TFormHelp help;
      help.resize(760, 640);
      if (shownFirst) help.show();
      help.ShowUrl(url(c.place));
      if (!shownFirst) help.show();
      Flush();
      QScrollBar* bar = help.TextBrowserHelp->verticalScrollBar();
      EXPECT_EQ(help.TextBrowserHelp->source().fragment(), c.place);
      ASSERT_GT(bar->maximum(), 0);
      if (c.top)
        EXPECT_EQ(bar->value(), 0);
      else
        EXPECT_EQ(bar->value(), browserPlace(c.place, help.size()));
    }
  }
  // A new size keeps the placing; once the user scrolled, his place is kept.
  TFormHelp help;
  help.resize(760, 640);
  help.show();
  help.ShowUrl(url("EditSampleFreq"));
  QCoreApplication::processEvents();
  help.resize(300, 400);
  Flush();
  EXPECT_EQ(help.TextBrowserHelp->verticalScrollBar()->value(),
            browserPlace("EditSampleFreq", help.size()));
  help.TextBrowserHelp->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  const int scrolled = help.TextBrowserHelp->verticalScrollBar()->value();
  help.resize(320, 420);
  Flush();
  EXPECT_NEAR(help.TextBrowserHelp->verticalScrollBar()->value(), scrolled, 0);
}

// F1 in a short page's window (Show Signal, its file field focused) shows the page from its
// top with the field's place in view, not scrolled to its end.
TEST(HelpPages, F1OnAShortPageShowsItFromItsTop) {
  TAllComponents shell;
  TFormMain main(TMainWindowOptions{false});
  main.HelpFile = MARELOG_INSTALLED_HELP;
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  main.NewCalcActions[static_cast<std::size_t>(TComponentKind::ShowSampledSignal)]->trigger();
  QCoreApplication::processEvents();
  TComponentWindow* w = main.ActiveComponentWindow();
  ASSERT_NE(w, nullptr);
  auto* edit = w->findChild<QLineEdit*>("EditDataFiles");
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_F1);
  ASSERT_NE(main.HelpWindow(), nullptr);
  Flush();
  QTextBrowser* b = main.HelpWindow()->TextBrowserHelp;
  EXPECT_EQ(b->source().fragment(), "EditDataFiles");
  ASSERT_GT(b->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(b->verticalScrollBar()->value(), 0);
}

}  // namespace

namespace {

// F1 in Configure Boards & Channels (modal: the main window is blocked meanwhile) opens the
// acquisition help at the page shown, in a viewer the dialog does not block.
TEST(HelpPages, F1InConfigureBoardsAndChannelsOpensTheAcquisitionHelpAtThePageShown) {
  TAllComponents shell;
  TFormMain main(TMainWindowOptions{false});
  main.HelpFile = MARELOG_INSTALLED_HELP;
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  main.NewCalcActions[static_cast<std::size_t>(TComponentKind::DataAcquisition)]->trigger();
  QCoreApplication::processEvents();
  auto* acq = dynamic_cast<TDataAcquisitionComponent*>(main.ActiveComponentWindow());
  ASSERT_NE(acq, nullptr);
  acq->Form->ButtonConfigureBoardsAndChannels->click();
  TFormDataAcqConfigureBoardsAndChannels* dialog = acq->Form->ConfigureDialog;
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isModal() || dialog->windowModality() != Qt::NonModal);
  const QSet<QString> places = PlacesOf(ReadPage("acquisition.html"));
  QStringList visited;
  for (int i = 0; i < dialog->PageControl1->count(); ++i) {
    dialog->PageControl1->setCurrentIndex(i);
    if (dialog->PageControl1->currentIndex() != i) continue;  // a page that may not be left yet
    const QString name = dialog->PageControl1->widget(i)->objectName();
    visited << name;
    SCOPED_TRACE(name.toStdString());
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    ASSERT_EQ(QApplication::activeWindow(), dialog);
    dialog->PageControl1->tabBar()->setFocus();
    QTest::keyClick(dialog->PageControl1->tabBar(), Qt::Key_F1);
    TFormHelp* help = main.DialogHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->window()->parentWidget(), dialog);  // a window of the dialog's own
    const QUrl shown = help->TextBrowserHelp->source();
    EXPECT_EQ(shown.fileName(), "acquisition.html");
    EXPECT_EQ(shown.fragment(), name);
    EXPECT_TRUE(places.contains(shown.fragment()));
  }
  EXPECT_TRUE(visited.contains("TabSheetDelayedStart")) << visited.join(' ').toStdString();
  EXPECT_EQ(main.HelpWindow(), nullptr);  // the main window's viewer was not used
  dialog->PageControl1->setCurrentIndex(TFormDataAcqConfigureBoardsAndChannels::PageBoards);
  dialog->ButtonCancel->click();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(main.DialogHelpWindow(), nullptr) << "the viewer closes with its dialog";
}

}  // namespace

namespace {

// The Generate Time Series More Options dialog is modal and stays on top of the other windows:
// F1 there opens a viewer of the dialog's own that stays on top as well, so the dialog does not
// cover it.
TEST(HelpPages, F1InAModalDialogThatStaysOnTopOpensItsViewerInFront) {
  TAllComponents shell;
  TFormMain main(TMainWindowOptions{false});
  main.HelpFile = MARELOG_INSTALLED_HELP;
  main.show();
  main.NewCalcActions[static_cast<std::size_t>(TComponentKind::GenerateTimeSeries)]->trigger();
  QCoreApplication::processEvents();
  auto* gts = dynamic_cast<TGenerateTimeSeriesComponent*>(main.ActiveComponentWindow());
  ASSERT_NE(gts, nullptr);
  gts->Form->ButtonAdvancedOptionsClick();
  QDialog* dialog = gts->Form->MoreOptions;
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->windowModality(), Qt::NonModal);
  ASSERT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  dialog->activateWindow();
  QApplication::setActiveWindow(dialog);
  QTest::keyClick(dialog, Qt::Key_F1);
  TFormHelp* help = main.DialogHelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->parentWidget(), dialog);
  EXPECT_TRUE(help->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(help->TextBrowserHelp->source().fileName(), "generate.html");
  EXPECT_EQ(main.HelpWindow(), nullptr);
  dialog->close();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(main.DialogHelpWindow(), nullptr) << "the viewer closes with its dialog";
}

}  // namespace
