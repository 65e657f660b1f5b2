/*
 * Resolves a name to its real path, opens that once and takes type, size, identity, times and hash
 * from the one descriptor, so that they describe one file even if the name passes to another
 * meanwhile. A failure leaves only its reason in Error.
 */
#include "automation/post_hashed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "types/sha256.h"

namespace fs = std::filesystem;

namespace post_programs_detail {

bool IsExecutableFile(const fs::path& p) {
  std::error_code ec;
  // A folder may carry the x bit too, hence the first test; access judges by the real user, not
  // the effective one.
  return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

std::string ErrnoText(int e) { return std::system_category().message(e); }

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

THashedFile OpenAndHash(const std::string& Name) {
  THashedFile f;
  std::error_code ec;
  const fs::path real = fs::canonical(Name, ec);
  if (ec) {
    f.Error = ec.message();
    return f;
  }
  // The reason is built before this runs, so close cannot alter the errno it reports.
  const auto fail = [&](std::string why) {
    f.Error = std::move(why);
    if (f.Fd >= 0) close(f.Fd);
    f.Fd = -1;
    return f;
  };
  // Not blocking on a FIFO put in the file's place; the file must be a regular one.
  f.Fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (f.Fd < 0) return fail(ErrnoText(errno));
  struct stat st {};
  if (fstat(f.Fd, &st) != 0) return fail(ErrnoText(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  // Checked before the buffer of that size is allocated; exactly 1 GiB still passes.
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxProgramBytes) return fail("larger than 1 GiB");
  fcntl(f.Fd, F_SETFL, fcntl(f.Fd, F_GETFL) & ~O_NONBLOCK);
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    // pread leaves the descriptor's offset at 0 for the caller.
    const ssize_t n = pread(f.Fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(ErrnoText(errno));
    // The file shrank: of 10 bytes expected, 6 read, say, which the check below refuses.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != bytes.size()) return fail("it changed while it was read");
  f.Size = st.st_size;
  f.Device = st.st_dev;
  f.Inode = st.st_ino;
  f.MtimeNs = Nanoseconds(st.st_mtim);
  f.CtimeNs = Nanoseconds(st.st_ctim);
  f.RealFile = real.string();
  f.ContentSha256 = Sha256Hex(bytes);
  f.Head = bytes.substr(0, kShebangBytes);
  return f;
}

}  // namespace post_programs_detail
