#pragma once
// What the More Options dialogs of the analysis windows share in their look: one order of the
// buttons, tab rows that never cut a caption, and the hint that the spectra-dependent cut-offs
// are multiples of the peak frequency; the band-pass controls read and set through one map.
#include <string>

#include "types/band_pass_fields.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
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

// A dialog's band-pass controls: check boxes for the switches, edits for the frequencies and
// factors, combo boxes for the scales and the min/max choices.
template <class Form>
using TBandPassWidgets = TBandPassFields<Form, QCheckBox*, QLineEdit*, QComboBox*>;

// The widget map of a dialog whose band-pass widgets carry these names.
template <class Form>
inline constexpr TBandPassWidgets<Form> kNamedBandPassWidgets{&Form::CheckBoxHighPassfp,
                                                              &Form::CheckBoxHighPassGenerel,
                                                              &Form::CheckBoxLowPassfp,
                                                              &Form::CheckBoxLowPassGenerel,
                                                              &Form::EditCutOffLowBoundLimit,
                                                              &Form::EditCutOffTopBoundLimit,
                                                              &Form::EditCutOffLowBoundLimitFactor,
                                                              &Form::EditCutOffTopBoundLimitFactor,
                                                              &Form::ComboBoxLowPass,
                                                              &Form::ComboBoxHighPass,
                                                              &Form::ComboBoxLowpassMinMax,
                                                              &Form::ComboBoxHighpassMinMax};

// One control's value: checked, text, item index.
void ReadWidget(const QCheckBox* Widget, bool& Value);
void ReadWidget(const QLineEdit* Widget, std::string& Value);
void ReadWidget(const QComboBox* Widget, int& Value);
void ShowInWidget(QCheckBox* Widget, bool Value);
void ShowInWidget(QLineEdit* Widget, const std::string& Value);
void ShowInWidget(QComboBox* Widget, int Value);

// The band-pass widgets of Dialog into the control values C, and back.
template <class Form, class Controls>
void ReadBandPassWidgets(const Form& Dialog, Controls& C) {
  ForEachBandPassField([&](auto w, auto m) { ReadWidget(Dialog.*w, C.*m); },
                       kNamedBandPassWidgets<Form>, kBandPassControlFields<Controls>);
}
template <class Form, class Controls>
void ShowBandPassWidgets(const Form& Dialog, const Controls& C) {
  ForEachBandPassField([&](auto w, auto m) { ShowInWidget(Dialog.*w, C.*m); },
                       kNamedBandPassWidgets<Form>, kBandPassControlFields<Controls>);
}
