// Precompiled for the form tests: the forms libraries' Qt headers, Qt Test and GoogleTest.
#include "pch_qt.h"
#include "pch_tests.h"

#include <QtTest>
