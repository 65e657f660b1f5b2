// The Post Analyses window deleted while one of its edits has the focus, on its own and with the
// window that owns it: the edit's exit handler (it stores the text, without a warning) runs while
// the window lives, not while it is destroyed.
#include <gtest/gtest.h>

#include "automation/forms/form_post_analyses.h"
#include "ui/forms/dying_form_test_support.h"

namespace {

TEST(EditExitsAtDestruction, PostAnalysesWindow) {
  ExpectNoExitCheckWhileDying({"Post Analyses",
                               [](QWidget* o) {
                                 auto* f = new TFormPostAnalyses(o);
                                 return TDyingForm{f, f->EditExeArguments};
                               },
                               "x", false});
}

}  // namespace
