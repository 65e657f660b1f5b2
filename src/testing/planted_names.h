#pragma once
// Names planted beside a writer's target where a careless writer would make its temporary file:
// a symbolic link to a file outside, a dangling link, a hard link to a file outside and a FIFO.
// A sound writer never opens them: nothing outside changes, the plant stays as it was, no byte
// goes into the FIFO (a reader drains it, so that a writer that opens it does not hang the test
// but is seen).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "testing/test_support.h"

namespace marelog::testing {

enum class TPlant { Link, DanglingLink, HardLink, Fifo };
inline constexpr TPlant kPlants[] = {TPlant::Link, TPlant::DanglingLink, TPlant::HardLink,
                                     TPlant::Fifo};

inline const char* PlantName(TPlant plant) {
  switch (plant) {
    case TPlant::Link:
      return "a symbolic link to a file outside";
    case TPlant::DanglingLink:
      return "a dangling link";
    case TPlant::HardLink:
      return "a hard link to a file outside";
    case TPlant::Fifo:
      return "a FIFO";
  }
  return "";
}

// Names, kinds and bytes of every entry below Root.
inline std::map<std::string, std::string> TreeSnapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string rel = std::filesystem::relative(it->path(), root).string();
    if (it->is_symlink())
      tree[rel] = "link to " + std::filesystem::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      tree[rel] = ReadFileBytes(it->path());
    else
      tree[rel] = it->is_directory() ? "folder" : "other";
  }
  return tree;
}

class TPlantedName {
 public:
  // Plants Plant at Name; the files it points to are made in Outside (a folder of their own).
  TPlantedName(TPlant plant, const std::filesystem::path& name,
               const std::filesystem::path& outside)
      : plant_(plant), name_(name), outside_(outside) {
    std::filesystem::create_directories(outside);
    WriteFileBytes(outside / "thesis.tex", "\\section{Waves}\n");
    switch (plant) {
      case TPlant::Link:
        std::filesystem::create_symlink(outside / "thesis.tex", name);
        break;
      case TPlant::DanglingLink:
        std::filesystem::create_symlink(outside / "new.txt", name);
        break;
      case TPlant::HardLink:
        std::filesystem::create_hard_link(outside / "thesis.tex", name);
        break;
      case TPlant::Fifo:
        if (::mkfifo(name.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << name;
        reader_ = std::thread([this] { Drain(); });
        break;
    }
    before_ = TreeSnapshot(outside);
  }
  ~TPlantedName() {
    done_.store(true);
    if (reader_.joinable()) reader_.join();
  }
  TPlantedName(const TPlantedName&) = delete;
  TPlantedName& operator=(const TPlantedName&) = delete;

  // After the write: nothing outside changed, the plant is as it was, the FIFO got nothing.
  void ExpectUntouched() {
    done_.store(true);
    if (reader_.joinable()) reader_.join();
    EXPECT_EQ(TreeSnapshot(outside_), before_) << "outside of the target's folder";
    const auto status = std::filesystem::symlink_status(name_);
    switch (plant_) {
      case TPlant::Link:
      case TPlant::DanglingLink:
        EXPECT_TRUE(std::filesystem::is_symlink(status)) << name_;
        break;
      case TPlant::HardLink:
        EXPECT_TRUE(std::filesystem::is_regular_file(status)) << name_;
        EXPECT_EQ(std::filesystem::hard_link_count(outside_ / "thesis.tex"), 2u);
        break;
      case TPlant::Fifo:
        EXPECT_TRUE(std::filesystem::is_fifo(status)) << name_;
        EXPECT_EQ(fifoBytes_.load(), 0u) << "bytes went into the FIFO";
        break;
    }
  }

 private:
  // Holds the FIFO's read end open and counts what arrives, until the check.
  void Drain() {
    const int fd = ::open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    const TDeadline deadline(kWaitLimit);
    char buffer[4096];
    while (!done_.load() && deadline.Open()) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0)
        fifoBytes_ += static_cast<std::size_t>(got);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a writer hung up
    }
    ::close(fd);
  }

  TPlant plant_;
  std::filesystem::path name_, outside_;
  std::map<std::string, std::string> before_;
  std::atomic<bool> done_{false};
  std::atomic<std::size_t> fifoBytes_{0};
  std::thread reader_;
};

}  // namespace marelog::testing
