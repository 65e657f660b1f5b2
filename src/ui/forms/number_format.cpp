/*
 * Sets the C library and Qt to the same number format.
 */
#include "ui/forms/number_format.h"

#include <QLocale>
#include <clocale>

void UseProgramNumberFormat() {
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
}
