/*
 * Carries termination signals from a handler to the event loop through a pipe: Handler writes one
 * byte and Take reads it back. Install fills gPipe before it sets the handlers, so Handler does
 * not meet a descriptor of -1. gEnding is a separate flag that the pipe code leaves alone.
 */
#include "types/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

namespace termination_signals {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int gPipe[2] = {-1, -1};  // written by the handler, read by the event loop
std::atomic<int> gEnding{0};

void Handler(int signal) {
  // A failing write changes errno under the interrupted code, so the old value is put back.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // Non-blocking: a full pipe (signals the program has not read yet) drops this one.
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

int Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    gPipe[0] = fds[0];
    gPipe[1] = fds[1];
  });
  if (gPipe[0] < 0) return -1;
  struct sigaction action {};
  action.sa_handler = Handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int s : kSignals) ::sigaction(s, &action, nullptr);
  return gPipe[0];
}

int ReadFd() { return gPipe[0]; }

int Take() {
  if (gPipe[0] < 0) return 0;
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = ::read(gPipe[0], &byte, 1);
    if (n == 1) return byte;
    // Only an interrupted read is tried again; an empty pipe fails at once and gives 0.
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

void RestoreDefaults() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int s : kSignals) ::sigaction(s, &action, nullptr);
}

void NoteEnding(int Signal) { gEnding.store(Signal); }

int Ending() { return gEnding.load(); }

void EndNow(int Signal) {
  RestoreDefaults();
  ::raise(Signal);
  // Reached only if the raised signal did not end the process; SIGTERM (15) then gives exit code
  // 143.
  std::_Exit(128 + Signal);
}

}  // namespace termination_signals
