#pragma once
// The text of a refused Start or Add: the generic "One or more of the inputs are not valid" gets
// a line naming the input to correct (its label's caption) and whether it is empty; any other
// message, or a control without a label, stays as it is.
#include <string>

class QWidget;

std::string NameInvalidInput(const std::string& Message, const QWidget* Control);
