/*
 * Shows a finished options dialog, measures its buttons and tabs as laid out, checks the tool tips
 * of the cut-off factor controls and hides the dialog again. Passing false for FactorHints ends
 * the check after the tabs, for a dialog without those controls.
 */
#pragma once
// Checks of a More Options dialog as the user sees it: the one button order, tab captions shown
// in full, and the spectra-dependent cut-offs explained as factors of fp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

inline void ExpectOptionsDialogLook(QDialog& Dialog, QPushButton* Defaults, QPushButton* Apply,
                                    QPushButton* Save, QPushButton* Cancel,
                                    bool FactorHints = true) {
  // The layout must have run before positions and tab widths mean anything, hence the show and the
  // processed events.
  Dialog.show();
  QApplication::processEvents();
  // Positions are taken in the dialog's coordinates, so buttons with different parent widgets can
  // still be compared.
  const auto x = [&](QPushButton* b) { return b->mapTo(&Dialog, QPoint(0, 0)).x(); };
  EXPECT_LT(x(Defaults), x(Apply));
  EXPECT_LT(x(Apply), x(Save));
  EXPECT_LT(x(Save), x(Cancel));
  for (QTabWidget* tabs : Dialog.findChildren<QTabWidget*>()) {
    QTabBar* bar = tabs->tabBar();
    EXPECT_EQ(tabs->elideMode(), Qt::ElideNone);
    EXPECT_TRUE(tabs->usesScrollButtons());
    for (int i = 0; i < bar->count(); ++i) {
      QString caption = bar->tabText(i);
      // A literal ampersand is stored doubled but drawn once, so the caption is measured with one.
      caption.replace("&&", "&");
      EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(caption))
          << caption.toStdString();
    }
  }
  int explained = 0;
  if (!FactorHints) {
    Dialog.hide();
    return;
  }
  for (QWidget* w : Dialog.findChildren<QWidget*>()) {
    const QString n = w->objectName();
    const bool factor = n.startsWith("CheckBoxHighPassfp") || n.startsWith("CheckBoxLowPassfp") ||
                        n.startsWith("EditCutOffLowBoundLimitFactor") ||
                        n.startsWith("EditCutOffTopBoundLimitFactor");
    if (!factor) continue;
    EXPECT_TRUE(w->toolTip().contains("factor of the spectral peak frequency fp"))
        << n.toStdString();
    // TopBound belongs to the low pass, which limits the frequencies from above; the LowBound
    // edits therefore expect the high pass text.
    const bool low = n.contains("LowPass") || n.contains("TopBound");
    EXPECT_TRUE(w->toolTip().contains(low ? "low pass cut-off" : "high pass cut-off"))
        << n.toStdString();
    ++explained;
  }
  EXPECT_GE(explained, 4);  // both check boxes and both factor edits
  Dialog.hide();
}
