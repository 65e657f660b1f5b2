#include "types/termination_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

// Each signal reaches the pipe and nothing else happens: the process goes on.
TEST(TerminationSignals, EachSignalIsHandedToThePipe) {
  const int fd = termination_signals::Install();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(termination_signals::Install(), fd);
  while (termination_signals::Take() != 0) {
  }
  for (const int s : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(s);
    ASSERT_EQ(::raise(s), 0);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the pipe is readable";
    EXPECT_EQ(termination_signals::Take(), s);
    EXPECT_EQ(termination_signals::Take(), 0);
  }
  termination_signals::RestoreDefaults();
}

// A second signal while the first one's end runs ends the process with that signal.
TEST(TerminationSignals, EndNowEndsWithTheSignal) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) termination_signals::EndNow(SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
