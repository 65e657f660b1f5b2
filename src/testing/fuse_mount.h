#pragma once
// FUSE mounts of a folder, as a second mount of a share (sshfs, NFS, SMB) shows it: the same
// files under other device numbers. TBindfsMount (bindfs) shows their times as they are;
// TSshfsMount (sshfs over SFTP) shows them cut to whole seconds. A mount is made when the object
// is made and taken off when it goes. Where FUSE or the program is missing, or the mount cannot
// be made, Mounted() is false and Why() says why, for the test's skip message.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/private_mount.h"
#include "testing/test_support.h"

extern char** environ;

namespace marelog::testing {

// Starts the program Arguments[0] (looked up on PATH) with its output and errors going nowhere;
// 0 and its id in Pid, else the error.
inline int StartQuietly(const std::vector<std::string>& Arguments, pid_t& Pid) {
  std::vector<char*> argv;
  for (const std::string& a : Arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int started = ::posix_spawnp(&Pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

// Runs the program Arguments[0] (looked up on PATH) with its arguments, its output and errors
// going nowhere, and waits for it: its exit status, -1 when it cannot be started or was ended
// by a signal (errno set when it could not be started).
inline int RunQuietly(const std::vector<std::string>& Arguments) {
  pid_t pid = -1;
  if (const int started = StartQuietly(Arguments, pid); started != 0) {
    errno = started;
    return -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  errno = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes the FUSE mount at Target off (lazily: a file still open there does not keep it).
inline void UnmountFuse(const std::filesystem::path& Target) {
  if (RunQuietly({"fusermount3", "-u", "-z", Target.string()}) == 0) return;
  if (RunQuietly({"fusermount", "-u", "-z", Target.string()}) == 0) return;
  ::umount2(Target.c_str(), MNT_DETACH);
}

inline std::string WhyNoFuse() {
  return ::access("/dev/fuse", R_OK | W_OK) == 0
             ? std::string()
             : std::string("/dev/fuse cannot be used: ") + std::strerror(errno);
}

class TBindfsMount {
 public:
  TBindfsMount(const std::filesystem::path& Source, const std::filesystem::path& Target)
      : target_(Target) {
    if (why_ = WhyNoFuse(); !why_.empty()) return;
    const int status = RunQuietly({"bindfs", Source.string(), Target.string()});
    if (status < 0 && errno != 0) {
      why_ = std::string("bindfs cannot be started: ") + std::strerror(errno);
      return;
    }
    if (status != 0) {
      why_ = "bindfs could not mount " + Source.string() + " (exit status " +
             std::to_string(status) + ")";
      return;
    }
    mounted_ = true;
    struct stat source {};
    struct stat target {};
    if (::stat(Source.c_str(), &source) != 0 || ::stat(Target.c_str(), &target) != 0 ||
        source.st_dev == target.st_dev) {
      why_ = "the mount of bindfs shows the folder's own device";
      Unmount();
    }
  }
  ~TBindfsMount() { Unmount(); }
  TBindfsMount(const TBindfsMount&) = delete;
  TBindfsMount& operator=(const TBindfsMount&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

 private:
  void Unmount() {
    if (!mounted_) return;
    mounted_ = false;
    UnmountFuse(target_);
  }

  std::filesystem::path target_;
  bool mounted_ = false;
  std::string why_;
};

// The machine's SFTP server, as the SSH server runs it for sshfs; empty when none is installed.
inline std::string SftpServerProgram() {
  for (const char* p : {"/usr/lib/openssh/sftp-server", "/usr/libexec/openssh/sftp-server",
                        "/usr/libexec/sftp-server", "/usr/lib/ssh/sftp-server"})
    if (::access(p, X_OK) == 0) return p;
  return {};
}

// A mount of Source at Target made by sshfs, which speaks SFTP with the machine's own
// sftp-server, started in place of ssh (no network, no keys, no SSH server): what an sshfs mount
// of a colleague's share shows, down to the modification times that SFTP carries in whole
// seconds. sshfs runs in the foreground as a child of this process, in the mount namespace of
// the calling thread (make that a private one, private_mount.h); the mount is awaited, and taken
// off and sshfs ended, each within a deadline.
class TSshfsMount {
 public:
  TSshfsMount(const std::filesystem::path& Source, const std::filesystem::path& Target)
      : target_(Target) {
    if (why_ = WhyNoFuse(); !why_.empty()) return;
    const std::string server = SftpServerProgram();
    if (server.empty()) {
      why_ = "no sftp-server is installed (openssh-sftp-server)";
      return;
    }
    // sshfs hands "ssh" its options and the host; the server needs none of them.
    const std::filesystem::path ssh = scratch_ / "ssh";
    std::ofstream(ssh) << "#!/bin/sh\nexec " << server << "\n";
    std::filesystem::permissions(ssh, std::filesystem::perms::owner_all);
    struct stat source {};
    if (::stat(Source.c_str(), &source) != 0) {
      why_ = "the folder " + Source.string() + " cannot be looked at";
      return;
    }
    // No caches: each look shows the file as it is now.
    if (const int started =
            StartQuietly({"sshfs", "-f", "-o", "ssh_command=" + ssh.string(), "-o", "dir_cache=no",
                          "localhost:" + Source.string(), Target.string()},
                         pid_);
        started != 0) {
      why_ = std::string("sshfs cannot be started: ") + std::strerror(started);
      return;
    }
    for (const TDeadline deadline(std::chrono::seconds(60)); deadline.Open();) {
      struct stat target {};
      if (::stat(Target.c_str(), &target) == 0 && target.st_dev != source.st_dev) {
        mounted_ = true;
        return;
      }
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why_ = "sshfs could not mount " + Source.string();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    why_ = "the mount of sshfs did not come within a minute";
    End();
  }
  ~TSshfsMount() { End(); }
  TSshfsMount(const TSshfsMount&) = delete;
  TSshfsMount& operator=(const TSshfsMount&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

 private:
  // Takes the mount off (sshfs then ends by itself), waits for sshfs, and ends it by its id if it
  // is still there after a minute.
  void End() {
    if (pid_ < 0) return;
    UnmountFuse(target_);
    mounted_ = false;
    for (const TDeadline deadline(std::chrono::seconds(60)); deadline.Open();) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

  TempDir scratch_;
  std::filesystem::path target_;
  pid_t pid_ = -1;
  bool mounted_ = false;
  std::string why_;
};

// Mounts Source at Target with a TMount (TBindfsMount, TSshfsMount) on a thread of its own in a
// private mount namespace, runs Body there while the mount stands, and takes it off; nullopt when
// Body ran, else why no such mount can be made here. Threads that Body starts see the mount too.
template <class TMount>
std::optional<std::string> RunThroughFuseMount(const std::filesystem::path& Source,
                                               const std::filesystem::path& Target,
                                               const std::function<void()>& Body) {
  std::optional<std::string> why;
  if (std::optional<std::string> refused = RunWithPrivateMounts([&] {
        const TMount mount(Source, Target);
        if (!mount.Mounted()) {
          why = mount.Why();
          return;
        }
        Body();
      }))
    return refused;
  return why;
}

}  // namespace marelog::testing
