// Precompiled for the test programs: the headers of the forms libraries plus GoogleTest / GMock.
// Qt Test stays out: its headers use definitions that differ per test program (the folders that
// QFINDTESTDATA searches), which would make the header unusable for all but one.
#include "pch_qt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
