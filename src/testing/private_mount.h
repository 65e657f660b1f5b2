#pragma once
// Mounts that tests make in a private mount namespace: nothing they mount reaches the machine's
// mounts. Making a mount namespace needs root; where that right is missing, the helpers say why,
// for the test's skip message.
//
// TPrivateBindMount: a bind mount that only the calling thread, and the threads it starts while the
// mount lives, see: the thread enters a mount namespace of its own whose mounts reach no other
// namespace, binds Source at Target there, and goes back to the namespace (and the current folder)
// it came from when the object goes. It needs the right to make mount namespaces (root); where that
// is missing, Mounted() is false and Why() says why, for the test's skip message.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace marelog::testing {

// Moves the calling thread into a mount namespace of its own whose mounts are not passed on to
// the one it came from; nullopt when done, else why not.
inline std::optional<std::string> EnterPrivateMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0)
    return std::string("no mount namespace of its own can be made: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("its mounts cannot be made private: ") + std::strerror(errno);
  return std::nullopt;
}

// Runs Body on a thread of its own in a private mount namespace, so that the file systems it
// mounts (a small tmpfs, a bind mount) are seen by that thread and the threads it starts only,
// and go with it. Joins it; nullopt when Body ran, else why it could not.
inline std::optional<std::string> RunWithPrivateMounts(const std::function<void()>& Body) {
  std::optional<std::string> refused;
  std::thread thread([&] {
    refused = EnterPrivateMountNamespace();
    if (!refused) Body();
  });
  thread.join();
  return refused;
}

class TPrivateBindMount {
 public:
  TPrivateBindMount(const std::filesystem::path& Source, const std::filesystem::path& Target)
      : target_(Target) {
    std::error_code ec;
    cwd_ = std::filesystem::current_path(ec);
    own_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (own_ < 0) {
      why_ = std::string("its mount namespace cannot be opened: ") + std::strerror(errno);
      return;
    }
    const std::optional<std::string> refused = EnterPrivateMountNamespace();
    // A failed unshare leaves the thread where it was; going back after it does no harm.
    entered_ = true;
    if (refused) {
      why_ = *refused;
      return;
    }
    if (::mount(Source.c_str(), Target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      why_ = "no bind mount of " + Source.string() + " can be made: " + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~TPrivateBindMount() {
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
    if (entered_ && ::setns(own_, CLONE_NEWNS) == 0 && !cwd_.empty()) {
      std::error_code ec;
      std::filesystem::current_path(cwd_, ec);
    }
    if (own_ >= 0) ::close(own_);
  }
  TPrivateBindMount(const TPrivateBindMount&) = delete;
  TPrivateBindMount& operator=(const TPrivateBindMount&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path cwd_;
  int own_ = -1;
  bool entered_ = false;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace marelog::testing
