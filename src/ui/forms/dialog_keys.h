#pragma once

class QDialog;

// Enter and Return move the focus to the next control instead of pressing the default button; a
// multi-line text keeps them for its own line breaks. Esc still closes the dialog as Cancel does.
void MoveFocusOnEnter(QDialog* Dialog);
