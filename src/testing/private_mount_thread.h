#pragma once
// Runs a test's body on a thread of its own in a private mount namespace, so that the file
// systems it mounts (a small tmpfs, a bind mount) are seen by that thread and the threads it
// starts only, and go with it: nothing reaches the machine's mounts. Needs the right to make a
// mount namespace (root); the result says why not where it is missing, for GTEST_SKIP.
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace marelog::testing {

// Runs Body on the new thread and joins it; nullopt when it ran, else why it could not.
inline std::optional<std::string> RunWithPrivateMounts(const std::function<void()>& Body) {
  std::optional<std::string> refused;
  std::thread thread([&] {
    if (::unshare(CLONE_NEWNS) != 0) {
      refused = std::string("no mount namespace of its own: ") + std::strerror(errno);
      return;
    }
    // Mounts made from here on are not passed on to the namespace it came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      refused = std::string("the mounts cannot be made private: ") + std::strerror(errno);
      return;
    }
    Body();
  });
  thread.join();
  return refused;
}

}  // namespace marelog::testing
