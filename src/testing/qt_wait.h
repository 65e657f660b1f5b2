#pragma once
// Waits of the form tests: Qt's events are processed while a condition is awaited.
#include <QTest>

#include "testing/test_support.h"

namespace marelog::testing {

// Processes Qt's events in short pauses until Holds is true or Limit has passed. Success when
// Holds is true at the end, otherwise a failure that names What:
//   ASSERT_TRUE(QtWaitUntil([&] { return !form->Running(); }, "the analysis to end"));
template <class Condition>
::testing::AssertionResult QtWaitUntil(Condition&& Holds, std::string_view What,
                                       std::chrono::seconds Limit = kWaitLimit) {
  return StepUntil(
      Holds, [] { QTest::qWait(10); }, What, Limit);
}

}  // namespace marelog::testing
