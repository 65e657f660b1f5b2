#pragma once
// What the More Options dialogs of the analysis windows share in their look: one order of the
// buttons, tab rows that never cut a caption, and the hint that the spectra-dependent cut-offs
// are multiples of the peak frequency.
class QHBoxLayout;
class QPushButton;
class QWidget;

// Defaults at the left; Apply, Save and Cancel at the right, in that order.
QHBoxLayout* OptionsDialogButtonRow(QPushButton* Defaults, QPushButton* Apply, QPushButton* Save,
                                    QPushButton* Cancel);
// Every tab row under Dialog shows its captions in full and scrolls when they do not fit.
void LetTabRowsScroll(QWidget* Dialog);
// The spectra-dependent high and low pass controls under Dialog (check boxes "CheckBoxHighPassfp…"
// and "CheckBoxLowPassfp…", edits "EditCutOffLowBoundLimitFactor…" and
// "EditCutOffTopBoundLimitFactor…") say that their value is a factor of fp, not a frequency.
void ExplainSpectraDependentCutOffs(QWidget* Dialog);
