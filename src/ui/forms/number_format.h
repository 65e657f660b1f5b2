#pragma once
// The program-wide number format: every number the program writes, shows, prints or parses uses
// '.' as decimal separator, whatever LANG, LC_ALL or LC_NUMERIC say.

// Called right after the application object exists (its constructor sets the C library's locale
// from the environment): LC_NUMERIC back to "C", so printf-style conversions of any library write
// and read '.', and the default QLocale to the C locale (decimal point '.', no group separator),
// so validators, spin boxes and chart tick labels created afterwards do too. The other categories
// (dates, times, messages, character types) keep the user's settings.
void UseProgramNumberFormat();
