#pragma once
// A FUSE mount of a folder made by bindfs, as a second mount of a share (sshfs, NFS, SMB) shows
// it: the same files under other device numbers. It is made when the object is made and taken
// off when it goes. Where FUSE or bindfs is missing, or the mount cannot be made, Mounted() is
// false and Why() says why, for the test's skip message.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace marelog::testing {

// Runs the program Arguments[0] (looked up on PATH) with its arguments, its output and errors
// going nowhere, and waits for it: its exit status, -1 when it cannot be started or was ended
// by a signal (errno set when it could not be started).
inline int RunQuietly(const std::vector<std::string>& Arguments) {
  std::vector<char*> argv;
  for (const std::string& a : Arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    errno = started;
    return -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  errno = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TBindfsMount {
 public:
  TBindfsMount(const std::filesystem::path& Source, const std::filesystem::path& Target)
      : target_(Target) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = std::string("/dev/fuse cannot be used: ") + std::strerror(errno);
      return;
    }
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
    if (RunQuietly({"fusermount3", "-u", "-z", target_.string()}) == 0) return;
    if (RunQuietly({"fusermount", "-u", "-z", target_.string()}) == 0) return;
    ::umount2(target_.c_str(), MNT_DETACH);
  }

  std::filesystem::path target_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace marelog::testing
