#pragma once
// Mounts that tests make in a mount namespace of their own, held by a thread of its own that
// ends with them: nothing they mount reaches the machine's mounts, and nothing of the test
// program's own namespace, root folder or current folder changes. (A thread that enters a
// namespace and goes back with setns is set to the root of the namespace it goes back to: in a
// chroot, that is the machine's root, outside the chroot.)
//
// A thread started by a thread in the namespace is in it too, and so is a process it forks; a
// thread started before, or by another thread, is not. The code under test that is to see a
// mount (a storing thread, a series run) is therefore started on the mount's thread, inside the
// body it runs. Making a mount namespace needs root, and making its mounts private needs a root
// folder that is a mount point (a chroot's is not); where either is missing, the helpers say why,
// for the test's skip message.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace marelog::testing {

// A thread of its own in a mount namespace of its own whose mounts reach no other namespace. It
// lives as long as the object; the namespace, with every mount made in it, goes with it. Run
// runs a body on it; other threads reach the namespace's files through Seen.
class TPrivateMountThread {
 public:
  TPrivateMountThread() : thread_([this] { Serve(); }) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return started_; });
  }
  ~TPrivateMountThread() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  TPrivateMountThread(const TPrivateMountThread&) = delete;
  TPrivateMountThread& operator=(const TPrivateMountThread&) = delete;

  // True when the thread is in a private mount namespace; else Why() says why it is not.
  bool Ready() const { return !why_; }
  std::string Why() const { return why_.value_or(""); }

  // Runs Body on the thread and waits for its end; an exception it throws is thrown here. Body
  // is not run where the thread is not Ready(). Never called from Body itself.
  void Run(const std::function<void()>& Body) {
    if (!Ready()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &Body;
    changed_.notify_all();
    changed_.wait(lock, [&] { return job_ == nullptr; });
    if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
  }

  // Binds Source at Target in the thread's namespace; nullopt when done, else why not.
  std::optional<std::string> Bind(const std::filesystem::path& Source,
                                  const std::filesystem::path& Target) {
    if (!Ready()) return why_;
    std::optional<std::string> refused;
    Run([&] {
      if (::mount(Source.c_str(), Target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        refused = "no bind mount of " + Source.string() + " can be made: " + std::strerror(errno);
    });
    return refused;
  }

  // Path as the thread's namespace has it, for a thread outside it (code under test that must
  // stay on the test program's main thread, such as a window): through the thread's root folder
  // in /proc.
  std::filesystem::path Seen(const std::filesystem::path& Path) const {
    return std::filesystem::path("/proc/" + std::to_string(::getpid()) + "/task/" +
                                 std::to_string(tid_) + "/root") /
           std::filesystem::absolute(Path).relative_path();
  }

 private:
  // Enters a mount namespace of its own (which gives the thread its own root and current folder
  // too) and makes its mounts private, then runs what Run gives it until the object goes.
  void Serve() {
    std::optional<std::string> why;
    if (::unshare(CLONE_NEWNS) != 0) {
      why = std::string("no mount namespace of its own can be made: ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why = std::string("its mounts cannot be made private: ") + std::strerror(errno);
      if (errno == EINVAL) *why += " (the root folder is no mount point, as in a chroot)";
    }
    std::unique_lock<std::mutex> lock(mutex_);
    why_ = why;
    tid_ = ::gettid();
    started_ = true;
    changed_.notify_all();
    for (;;) {
      changed_.wait(lock, [&] { return ending_ || job_ != nullptr; });
      if (job_ == nullptr) return;
      lock.unlock();
      try {
        (*job_)();
      } catch (...) {
        thrown_ = std::current_exception();
      }
      lock.lock();
      job_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool ending_ = false;
  const std::function<void()>* job_ = nullptr;
  std::exception_ptr thrown_;
  std::optional<std::string> why_;
  pid_t tid_ = 0;
  std::thread thread_;  // last: it starts once the members above are made
};

// Runs Body on a thread of its own in a private mount namespace (see above), so that the file
// systems it mounts (a small tmpfs, a bind mount) are seen by that thread and the threads it
// starts only, and go with it. Nullopt when Body ran, else why it could not.
inline std::optional<std::string> RunWithPrivateMounts(const std::function<void()>& Body) {
  TPrivateMountThread mounts;
  if (!mounts.Ready()) return mounts.Why();
  mounts.Run(Body);
  return std::nullopt;
}

// Runs Body as RunWithPrivateMounts does, with Source bound at Target in its namespace. Nullopt
// when Body ran, else why it could not.
inline std::optional<std::string> RunWithPrivateBindMount(const std::filesystem::path& Source,
                                                          const std::filesystem::path& Target,
                                                          const std::function<void()>& Body) {
  TPrivateMountThread mounts;
  if (std::optional<std::string> refused = mounts.Bind(Source, Target)) return refused;
  mounts.Run(Body);
  return std::nullopt;
}

}  // namespace marelog::testing
