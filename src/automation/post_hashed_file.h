#pragma once
// How the files of a program step are read for their check: opened once, hashed through that
// descriptor, with the identity and times that later show whether the file was replaced or
// written to. Shared by the program check, the model of env and the start.
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace post_programs_detail {

// A regular file that may be executed.
bool IsExecutableFile(const std::filesystem::path& p);

// The most of a program file that is hashed; a larger file is no program a step starts.
constexpr std::uintmax_t kMaxProgramBytes = std::uintmax_t{1} << 30;

std::string ErrnoText(int e);

std::int64_t Nanoseconds(const timespec& t);

// A file opened for reading and hashed through that descriptor. Fd is the caller's to close; it
// is -1 when Error is set.
struct THashedFile {
  int Fd = -1;
  std::string RealFile, ContentSha256, Head, Error;
  std::int64_t Size = 0, MtimeNs = 0, CtimeNs = 0;
  dev_t Device = 0;
  ino_t Inode = 0;
};

// What the kernel reads of a file for its "#!" line.
constexpr std::size_t kShebangBytes = 256;

THashedFile OpenAndHash(const std::string& Name);

}  // namespace post_programs_detail
