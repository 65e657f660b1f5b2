/*
 * Moves project data between memory or files and typed values, and frames whole projects with a
 * header. A stream works on bytes in memory, on a file read through a window, or on a file written
 * in chunks; flushed_ is the offset where the current window or chunk begins, and position_ counts
 * from there. Typed reads and writes all go through the raw access routines, and counts are
 * checked against the bytes left before memory is sized. The save and open functions put the
 * header first, call back for the content, and handle failure. A file being written needs Commit
 * as its last step.
 */
#include "types/project_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/text_codec.h"

static_assert(std::endian::native == std::endian::little,
              "the project stream copies little-endian blocks directly");

namespace {

// Stored size of one 80-bit real, used to bound the counts of arrays in the older encoding.
constexpr std::int64_t kExtended80Size = 10;
// Size of the Int64 count that starts each string, row and matrix; even an empty one takes this
// much, which makes it the least size of an element.
constexpr std::int64_t kCountSize = 8;

// Reads up to `limit` bytes of the file. The buffer is sized once from the file's length, so a
// large project is read by one call with no copying as it grows; a file that grows while it is
// read is taken up to the limit.
std::string ReadWholeFile(const std::filesystem::path& fileName, std::size_t limit) {
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  if (!in) throw EFileIOError("Cannot open file " + fileName.string());
  // The file was opened at its end, so this position is its length. A source that reports no
  // length skips the sized read and goes through the chunk loop.
  const std::streamoff end = in.tellg();
  in.seekg(0);
  std::string bytes;
  if (end > 0) {
    bytes.resize(std::min(static_cast<std::size_t>(end), limit));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Cuts the buffer back to what really arrived, since the file may have become shorter after
    // its length was taken.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  }
  char chunk[65536];
  // A sized read that got everything leaves the stream good, so the loop tries once more and so
  // finds either the end or bytes added meanwhile. It stops at once when limit is reached.
  while (in && bytes.size() < limit) {
    const std::size_t want = std::min(sizeof chunk, limit - bytes.size());
    in.read(chunk, static_cast<std::streamsize>(want));
    const std::streamsize got = in.gcount();
    if (got > 0) bytes.append(chunk, static_cast<std::size_t>(got));
  }
  if (in.bad()) throw EFileIOError("Error reading file " + fileName.string());
  return bytes;
}

// The values of type T stored one after another from a byte address that need not be aligned
// for T, as a random-access range (each value is copied out of the bytes).
template <typename T>
struct TUnalignedValues {
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;
  // Points into bytes owned by someone else, the window or bytes_, and is valid only until those
  // are refilled or changed.
  const char* At = nullptr;

  // Copies through memcpy because reading a T directly from an unaligned address is undefined
  // behaviour. This is also why reference is a plain T: there is no T object to refer to.
  T operator*() const {
    T value;
    std::memcpy(&value, At, sizeof(T));
    return value;
  }
  T operator[](difference_type k) const { return *(*this + k); }
  TUnalignedValues& operator++() {
    At += sizeof(T);
    return *this;
  }
  TUnalignedValues operator++(int) {
    TUnalignedValues old = *this;
    At += sizeof(T);
    return old;
  }
  TUnalignedValues& operator--() {
    At -= sizeof(T);
    return *this;
  }
  TUnalignedValues operator--(int) {
    TUnalignedValues old = *this;
    At -= sizeof(T);
    return old;
  }
  TUnalignedValues& operator+=(difference_type k) {
    At += k * static_cast<difference_type>(sizeof(T));
    return *this;
  }
  TUnalignedValues& operator-=(difference_type k) {
    At -= k * static_cast<difference_type>(sizeof(T));
    return *this;
  }
  friend TUnalignedValues operator+(TUnalignedValues a, difference_type k) { return a += k; }
  friend TUnalignedValues operator+(difference_type k, TUnalignedValues a) { return a += k; }
  friend TUnalignedValues operator-(TUnalignedValues a, difference_type k) { return a -= k; }
  // Counts in values, not bytes, so both positions must lie a whole number of T apart; std::vector
  // uses this to size itself once.
  friend difference_type operator-(TUnalignedValues a, TUnalignedValues b) {
    return (a.At - b.At) / static_cast<difference_type>(sizeof(T));
  }
  friend bool operator==(TUnalignedValues a, TUnalignedValues b) { return a.At == b.At; }
  friend auto operator<=>(TUnalignedValues a, TUnalignedValues b) { return a.At <=> b.At; }
};

// Maps the pages under a large array about to be filled in one call, where the system can:
// page by page, first touches of fresh memory cost more than the copying itself. Only a hint.
void Prefault(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::uintptr_t kPage = 4096;
  // Below 64 * 4096 = 262144 bytes the call is skipped.
  if (bytes < 64 * kPage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rounds inward, up at the start and down at the end, so only whole pages inside the array are
  // named: begin 4100 gives 8192, and an end of 304100 gives 303104.
  const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kPage - 1);
  // The result is ignored on purpose: if the call fails, the pages are mapped on first touch as
  // usual.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

TMyFileStream::TMyFileStream(const std::filesystem::path& fileName, std::uint32_t mode) {
  if (mode == fmCreate) {
    // Output goes through the atomic writer, and Commit has to be called to complete it.
    writer_ = std::make_unique<TAtomicFileWriter>(fileName);
  } else {
    // Every mode other than fmCreate reads; Write and Rewrite refuse such a stream, even after its
    // bytes were loaded into memory.
    readOnly_ = true;
    file_ = std::make_unique<std::ifstream>(fileName, std::ios::binary | std::ios::ate);
    if (!*file_) throw EFileIOError("Cannot open file " + fileName.string());
    const std::streamoff end = file_->tellg();
    if (end <= 0) {
      // No length to go by (empty, or not a plain file): read whatever it gives, in memory.
      file_.reset();
      // With file_ reset, this stream works as a memory stream from here on.
      bytes_ = ReadWholeFile(fileName, std::numeric_limits<std::size_t>::max());
      return;
    }
    file_->seekg(0);
    fileName_ = fileName;
    // The size is fixed at opening: bytes appended to the file later are not seen.
    fileSize_ = static_cast<std::size_t>(end);
    window_.reset(new char[kReadWindow]);  // no zero-filling: only bytes read are ever used
  }
}

TMyFileStream::TMyFileStream() = default;

TMyFileStream::TMyFileStream(std::string bytes) : bytes_(std::move(bytes)) {}

// Does not flush or commit: bytes still collected for a file are dropped here, so a save left by
// an exception never reaches Commit.
TMyFileStream::~TMyFileStream() = default;

// ---- Raw access -----------------------------------------------------------------------------

// ---- Reading a file ------------------------------------------------------------------------

std::size_t TMyFileStream::ReadFileAt(std::size_t offset, char* buffer, std::size_t count) {
  // Reads that follow one another need no seek. Otherwise clear() comes first, because seekg does
  // nothing on a stream in a failed state.
  if (offset != filePosition_) {
    file_->clear();
    file_->seekg(static_cast<std::streamoff>(offset));
  }
  file_->read(buffer, static_cast<std::streamsize>(count));
  const std::size_t got = static_cast<std::size_t>(std::max<std::streamsize>(file_->gcount(), 0));
  // Has to be tested before the clear() below, which would wipe the error and make it look like
  // the end of the file.
  if (file_->bad()) throw EFileIOError("Error reading file " + fileName_.string());
  // Fewer bytes than asked: the file was cut since it was opened; the reader sees its end.
  if (got < count) file_->clear();
  filePosition_ = offset + got;
  return got;
}

// Moves the window to the bytes right after it. Callers use it only when the window is used up,
// since unread bytes in it would be skipped. With flushed_ = 1000 and windowFill_ = 500 the next
// window starts at 1500. A windowFill_ of 0 afterwards tells the caller that the file has ended.
void TMyFileStream::RefillWindow() {
  flushed_ += windowFill_;
  position_ = 0;
  windowFill_ = 0;
  if (flushed_ >= fileSize_) return;
  windowFill_ = ReadFileAt(flushed_, window_.get(), std::min(kReadWindow, fileSize_ - flushed_));
}

// Returns fewer bytes than asked only when the file ends. A request may first empty the window,
// then refill it several times or bypass it.
std::size_t TMyFileStream::ReadFromFile(char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    if (position_ == windowFill_) {
      const std::size_t rest = count - done;
      if (rest >= kReadWindow) {
        // A large block goes from the file straight into the caller's memory.
        flushed_ += windowFill_;
        // The window is marked empty, so flushed_ alone now gives the position and the next small
        // read refills from there.
        position_ = windowFill_ = 0;
        const std::size_t got = ReadFileAt(flushed_, buffer + done, rest);
        flushed_ += got;
        return done + got;
      }
      RefillWindow();
      if (windowFill_ == 0) return done;
    }
    const std::size_t take = std::min(count - done, windowFill_ - position_);
    std::memcpy(buffer + done, window_.get() + position_, take);
    position_ += take;
    done += take;
  }
  return done;
}

// Turns a stream that reads a file into a memory stream. For a stream that writes a file it gives
// only the bytes not yet passed to the writer.
const std::string& TMyFileStream::Bytes() {
  if (file_) {
    // The whole file in memory from here on, at the same position.
    const std::size_t at = flushed_ + position_;
    bytes_.assign(fileSize_, '\0');
    // Shortens the buffer if the file was cut since it was opened.
    bytes_.resize(ReadFileAt(0, bytes_.data(), fileSize_));
    file_.reset();
    window_.reset();
    windowFill_ = 0;
    // The bytes now start at offset 0, so the old window offset must go; it is already contained
    // in `at`.
    flushed_ = 0;
    position_ = std::min(at, bytes_.size());
  }
  return bytes_;
}

// A const stream cannot load the file, so the non-const form must have been called first when a
// file is being read.
const std::string& TMyFileStream::Bytes() const {
  if (file_) throw EFileIOError("The project stream has not loaded the file " + fileName_.string());
  return bytes_;
}

// ---- Raw access (memory) ----------------------------------------------------------------------

std::size_t TMyFileStream::Read(void* buffer, std::size_t count) {
  // A read past the end is no error here: the count is limited to what is left and the number of
  // bytes copied is returned. ReadBuffer is the form that insists on the full count.
  if (file_) {
    return ReadFromFile(static_cast<char*>(buffer),
                        std::min(count, static_cast<std::size_t>(BytesLeft())));
  }
  const std::size_t n = std::min(count, bytes_.size() - position_);
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

// Delivers exactly count bytes or raises EFileFormatError.
void TMyFileStream::ReadBuffer(void* buffer, std::size_t count) {
  if (file_) {
    if (count > static_cast<std::size_t>(BytesLeft()) ||
        ReadFromFile(static_cast<char*>(buffer), count) != count) {
      FormatError("unexpected end of file");
    }
    return;
  }
  // Compares by subtraction, since position_ + count could wrap for a huge count. On failure
  // nothing is copied and the position stays.
  if (count > bytes_.size() - position_) FormatError("unexpected end of file");
  if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
}

void TMyFileStream::Write(const void* buffer, std::size_t count) {
  if (readOnly_) throw EFileIOError("The project stream is open for reading only");
  if (count == 0) return;
  const char* p = static_cast<const char*>(buffer);
  // At the end of the collected bytes data is appended; anywhere else it overwrites. Only
  // appending may flush, so a position set back inside the current chunk stays valid while bytes
  // are replaced.
  if (position_ == bytes_.size()) {
    if (writer_ && bytes_.size() + count > kFileChunk) {
      // Appending to a file: pass the collected bytes on, and a large block directly, so the
      // file is written as it is made and never held whole in memory.
      Flush();
      // A smaller block falls through and becomes the start of the next chunk.
      if (count >= kFileChunk) {
        writer_->Write(p, count);
        flushed_ += count;
        // position_ stays 0 because bytes_ is empty; the advance is carried by flushed_ alone.
        return;
      }
    }
    bytes_.append(p, count);
  } else {
    // Overwrites what is there and extends with the rest: with 10 bytes held, position 8 and 5
    // bytes to write, 2 are replaced by 5 and the size becomes 13.
    const std::size_t overlap = std::min(count, bytes_.size() - position_);
    bytes_.replace(position_, overlap, p, count);
  }
  position_ += count;
}

// Does nothing for a memory stream. Write calls it only with position_ at the end of bytes_, so
// advancing flushed_ and setting position_ to 0 names the same place in the file.
void TMyFileStream::Flush() {
  if (!writer_ || bytes_.empty()) return;
  writer_->Write(bytes_.data(), bytes_.size());
  flushed_ += bytes_.size();
  bytes_.clear();
  position_ = 0;
}

void TMyFileStream::SetPosition(std::int64_t position) {
  if (file_) {
    const std::size_t p = static_cast<std::size_t>(
        std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(fileSize_)));
    // Inside the window, or just at its end, only position_ moves and nothing is read again. With
    // a window of 500 bytes at 1000, position 1200 gives position_ = 200.
    if (p >= flushed_ && p <= flushed_ + windowFill_) {
      position_ = p - flushed_;
    } else {
      // Outside it, the window is emptied and placed at p. The next read finds position_ equal to
      // windowFill_ and fills it from there, so seeking itself reads nothing.
      flushed_ = p;
      position_ = windowFill_ = 0;
    }
    return;
  }
  // Bytes passed to the writer cannot be reached again; only those still in bytes_ can be
  // overwritten.
  if (position < static_cast<std::int64_t>(flushed_)) {
    throw EFileIOError("The project stream cannot move back over bytes already written");
  }
  position_ = static_cast<std::size_t>(std::clamp<std::int64_t>(position, 0, Size()) -
                                       static_cast<std::int64_t>(flushed_));
}

// Empties the stream for a new start, which is possible only until the first bytes have gone to
// the writer.
void TMyFileStream::Rewrite() {
  if (readOnly_) throw EFileIOError("The project stream is open for reading only");
  if (flushed_ > 0) throw EFileIOError("The project stream cannot rewrite bytes already written");
  bytes_.clear();
  position_ = 0;
}

void TMyFileStream::Commit() {
  if (!writer_) return;
  // The last partial chunk is still in bytes_ and must reach the writer before it commits.
  Flush();
  writer_->Commit();
  // Makes a second Commit do nothing. Anything written after this stays in memory and does not
  // reach the file.
  writer_.reset();
}

// The byte named is the position reached, so for a refused count it lies just after the count
// itself.
void TMyFileStream::FormatError(const std::string& what) const {
  throw EFileFormatError("Error in file format: " + what + " at byte " +
                         std::to_string(Position()));
}

void TMyFileStream::CheckCount(std::int64_t count, std::int64_t minBytesEach) const {
  if (count < 0) FormatError("negative count " + std::to_string(count));
  // Keeps the division below from dividing by zero.
  minBytesEach = std::max<std::int64_t>(minBytesEach, 1);
  // Divides instead of multiplying, so a huge count cannot overflow. With 100 bytes left and 8
  // bytes each, 12 passes and 13 fails.
  if (count > BytesLeft() / minBytesEach) {
    FormatError("count " + std::to_string(count) + " beyond the end of the file");
  }
}

// Reads an Int64 count and refuses one that is negative or cannot fit, so callers may size memory
// from the result. minBytesEach must be the smallest stored size of an element: too large a value
// would refuse good files.
std::int64_t TMyFileStream::ReadCount64(std::int64_t minBytesEach) {
  std::int64_t n = 0;
  ReadRaw(n);
  CheckCount(n, minBytesEach);
  return n;
}

std::int32_t TMyFileStream::ReadCount32(std::int64_t minBytesEach) {
  std::int32_t n = 0;
  ReadRaw(n);
  CheckCount(n, minBytesEach);
  return n;
}

// ---- Primitives -----------------------------------------------------------------------------

void TMyFileStream::WriteByte(std::uint8_t v) { WriteRaw(v); }
void TMyFileStream::ReadByte(std::uint8_t& v) { ReadRaw(v); }
void TMyFileStream::WriteBoolean(bool v) { WriteByte(v ? 1 : 0); }
// Any nonzero byte reads as true, and the bool itself is never filled with a raw byte.
void TMyFileStream::ReadBoolean(bool& v) {
  std::uint8_t b = 0;
  ReadRaw(b);
  v = b != 0;
}
void TMyFileStream::WriteInteger(std::int32_t v) { WriteRaw(v); }
void TMyFileStream::ReadInteger(std::int32_t& v) { ReadRaw(v); }
void TMyFileStream::WriteInt64(std::int64_t v) { WriteRaw(v); }
void TMyFileStream::ReadInt64(std::int64_t& v) { ReadRaw(v); }
void TMyFileStream::WriteSingle(float v) { WriteRaw(v); }
void TMyFileStream::ReadSingle(float& v) { ReadRaw(v); }
// Writes the 8-byte double in spite of the name; the 10-byte form needs WriteExtended80.
void TMyFileStream::WriteExtended(double v) { WriteRaw(v); }

// The caller's Version alone decides between 8 and 10 bytes. Passing 0.0 forces the 10-byte form,
// as the header readers do.
void TMyFileStream::ReadExtended(double& v, double Version) {
  if (Version >= kDoubleAndUnicodeVersion) {
    ReadRaw(v);
    return;
  }
  TExtended80 e;
  ReadBuffer(e.Bytes.data(), e.Bytes.size());
  v = Extended80ToDouble(e);
}

void TMyFileStream::WriteExtended80(const TExtended80& v) { Write(v.Bytes.data(), v.Bytes.size()); }
void TMyFileStream::WriteColor(TColor v) { WriteRaw(v); }
void TMyFileStream::ReadColor(TColor& v) { ReadRaw(v); }
void TMyFileStream::WriteTDateTime(TDateTime v) { WriteRaw(v); }
void TMyFileStream::ReadTDateTime(TDateTime& v) { ReadRaw(v); }

// The count is in UTF-16 units, not in bytes or characters: "é" is two bytes in v but is stored as
// count 1 and two bytes of data.
void TMyFileStream::WriteString(std::string_view v) {
  const std::u16string units = Utf8ToUtf16(v);
  WriteInt64(static_cast<std::int64_t>(units.size()));
  Write(units.data(), units.size() * sizeof(char16_t));
}

void TMyFileStream::ReadString(std::string& v, double Version) {
  if (Version < kDoubleAndUnicodeVersion) {
    ReadAnsiString(v);
    return;
  }
  std::int64_t n = 0;
  ReadRaw(n);
  // A negative length reads as an empty text, unlike an array count, which ReadCount64 refuses.
  if (n <= 0) {
    v.clear();
    return;
  }
  // The length counts units of two bytes, so it is checked as such before the buffer is made.
  CheckCount(n, 2);
  std::u16string units(static_cast<std::size_t>(n), u'\0');
  ReadBuffer(units.data(), units.size() * sizeof(char16_t));
  v = Utf16ToUtf8(units);
}

void TMyFileStream::WriteAnsiString(std::string_view v) {
  // Converts first, because the stored count must be that of the converted bytes: "é" becomes one
  // byte.
  const std::string bytes = Utf8ToCp1252(v);
  WriteInt64(static_cast<std::int64_t>(bytes.size()));
  Write(bytes.data(), bytes.size());
}

void TMyFileStream::ReadAnsiString(std::string& v) {
  std::int64_t n = 0;
  ReadRaw(n);
  if (n <= 0) {
    v.clear();
    return;
  }
  CheckCount(n, 1);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  ReadBuffer(bytes.data(), bytes.size());
  v = Cp1252ToUtf8(bytes);
}

// ---- Arrays ---------------------------------------------------------------------------------

template <typename T>
void TMyFileStream::WriteBlock(const std::vector<T>& v) {
  // Stores the count and then the elements as one raw block. An empty vector writes just the
  // count, as Write returns before it touches the pointer.
  WriteInt64(static_cast<std::int64_t>(v.size()));
  Write(v.data(), v.size() * sizeof(T));
}

template <typename T>
void TMyFileStream::ReadBlock(std::vector<T>& v) {
  // The check bounds n by the bytes left divided by sizeof(T), so the product on the next line
  // cannot overflow.
  const std::int64_t n = ReadCount64(sizeof(T));
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
  if (bytes > static_cast<std::size_t>(BytesLeft())) FormatError("unexpected end of file");
  if (file_) {
    // Window by window into the array's own memory, which is written once.
    v.clear();
    // Reserved first so that Prefault has the final memory to work on and the inserts below never
    // reallocate.
    v.reserve(static_cast<std::size_t>(n));
    Prefault(v.data(), bytes);
    std::size_t left = bytes;
    while (left > 0) {
      if (position_ == windowFill_) {
        RefillWindow();
        if (windowFill_ == 0) FormatError("unexpected end of file");
      }
      const std::size_t available = windowFill_ - position_;
      if (available < sizeof(T)) {  // a value across the window's end
        T value;
        // ReadBuffer joins the two parts: with 3 bytes left in the window and an 8-byte value, it
        // takes 3, refills and takes 5.
        ReadBuffer(&value, sizeof value);
        v.push_back(value);
        left -= sizeof(T);
        continue;
      }
      // Takes whole values only: 21 bytes available for 8-byte values give 16, and the remaining 5
      // go through the branch above on the next pass.
      const std::size_t take = std::min(left, available - available % sizeof(T));
      const char* from = window_.get() + position_;
      v.insert(v.end(), TUnalignedValues<T>{from}, TUnalignedValues<T>{from + take});
      position_ += take;
      left -= take;
    }
    return;
  }
  // The array is built from the stream's bytes in one pass, without zero-filling it first.
  const char* first = bytes_.data() + position_;
  v.assign(TUnalignedValues<T>{first}, TUnalignedValues<T>{first + bytes});
  position_ += bytes;
}

void TMyFileStream::WriteArrayOfByte(const TDynamicVectorByte& v) { WriteBlock(v); }
void TMyFileStream::ReadArrayOfByte(TDynamicVectorByte& v) { ReadBlock(v); }
void TMyFileStream::WriteArrayOfExtended(const TDynamicVector& v) { WriteBlock(v); }

// Newer files hold doubles that can be copied as a block. Older ones need a conversion for each
// value, and their count is checked against 10 bytes each.
void TMyFileStream::ReadArrayOfExtended(TDynamicVector& v, double Version) {
  if (Version >= kDoubleAndUnicodeVersion) {
    ReadBlock(v);
    return;
  }
  const std::int64_t n = ReadCount64(kExtended80Size);
  v.assign(static_cast<std::size_t>(n), 0.0);
  for (double& x : v) ReadExtended(x, Version);
}

void TMyFileStream::WriteArrayOfSingle(const TDynamicVectorSingle& v) { WriteBlock(v); }
void TMyFileStream::ReadArrayOfSingle(TDynamicVectorSingle& v) { ReadBlock(v); }
void TMyFileStream::WriteArrayOfInteger(const TDynamicVectorInteger& v) { WriteBlock(v); }
void TMyFileStream::ReadArrayOfInteger(TDynamicVectorInteger& v) { ReadBlock(v); }
void TMyFileStream::WriteArrayOfInt64(const TDynamicVectorInt64& v) { WriteBlock(v); }
void TMyFileStream::ReadArrayOfInt64(TDynamicVectorInt64& v) { ReadBlock(v); }
void TMyFileStream::WriteArrayOfBoolean(const TDynamicVectorBoolean& v) { WriteBlock(v); }
void TMyFileStream::ReadArrayOfBoolean(TDynamicVectorBoolean& v) { ReadBlock(v); }

void TMyFileStream::WriteArrayOfString(const TDynamicVectorString& v) {
  WriteInt64(static_cast<std::int64_t>(v.size()));
  for (const auto& s : v) WriteString(s);
}

void TMyFileStream::ReadArrayOfString(TDynamicVectorString& v, double Version) {
  // Each text has at least its own 8-byte count, in either encoding, so this bound holds for lists
  // of empty texts too.
  const std::int64_t n = ReadCount64(kCountSize);
  v.assign(static_cast<std::size_t>(n), std::string());
  for (auto& s : v) ReadString(s, Version);
}

void TMyFileStream::WriteArrayOfAnsiString(const TDynamicVectorAnsiString& v) {
  WriteInt64(static_cast<std::int64_t>(v.size()));
  for (const auto& s : v) WriteAnsiString(s);
}

void TMyFileStream::ReadArrayOfAnsiString(TDynamicVectorAnsiString& v) {
  const std::int64_t n = ReadCount64(kCountSize);
  v.assign(static_cast<std::size_t>(n), std::string());
  for (auto& s : v) ReadAnsiString(s);
}

namespace {
// Rows and matrices each take at least their own 8-byte count.
template <typename Matrix, typename WriteRow>
void WriteRows(TMyFileStream& s, const Matrix& m, WriteRow writeRow) {
  s.WriteInt64(static_cast<std::int64_t>(m.size()));
  for (const auto& row : m) writeRow(row);
}
template <typename Matrix, typename ReadRow>
void ReadRows(TMyFileStream& s, Matrix& m, ReadRow readRow) {
  // Nested tables use this at each level, so an outer count is checked on the 8 bytes of each row
  // or matrix, and each inner count again when its turn comes.
  const std::int64_t n = s.ReadCount64(kCountSize);
  m.assign(static_cast<std::size_t>(n), typename Matrix::value_type{});
  for (auto& row : m) readRow(row);
}
}  // namespace

void TMyFileStream::WriteArrayOfArrayOfSingle(const TDynamicMatrixSingle& v) {
  WriteRows(*this, v, [this](const auto& r) { WriteArrayOfSingle(r); });
}
void TMyFileStream::ReadArrayOfArrayOfSingle(TDynamicMatrixSingle& v) {
  ReadRows(*this, v, [this](auto& r) { ReadArrayOfSingle(r); });
}
// Writes the same layout as the vector-of-rows form, a row count and then a count and values for
// each row, so a table may be written by one and read by the other as long as its rows are equally
// long.
void TMyFileStream::WriteArrayOfArrayOfSingle(const TSingleMatrixBlock& v) {
  WriteInt64(static_cast<std::int64_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::span<const float> row = v[i];
    WriteInt64(static_cast<std::int64_t>(row.size()));
    Write(row.data(), row.size_bytes());
  }
}
void TMyFileStream::ReadArrayOfArrayOfSingle(TSingleMatrixBlock& v) {
  const std::int64_t rows = ReadCount64(kCountSize);
  // An empty table has no first row, so there is no column count to read.
  if (rows == 0) {
    v.clear();
    return;
  }
  // The first row's count gives the columns; every row must fit in what is left before the
  // block is sized.
  const std::int64_t columns = ReadCount64(4);
  // The first row's count is already consumed, so its 4 * columns bytes are taken off and the
  // other rows need 8 + 4 * columns each. For 3 rows of 2 columns 40 bytes are left: (40 - 8) / 16
  // = 2 equals rows - 1 and passes; a fourth row would be refused.
  if (rows - 1 > (BytesLeft() - 4 * columns) / (kCountSize + 4 * columns)) {
    FormatError("count " + std::to_string(rows) + " beyond the end of the file");
  }
  v.assign(static_cast<std::size_t>(rows), static_cast<std::size_t>(columns), 0.0f);
  for (std::int64_t i = 0; i < rows; ++i) {
    // The count of row 0 was read above to learn the columns, so only later rows have one to read
    // and compare.
    if (i > 0) {
      std::int64_t n = 0;
      ReadRaw(n);
      if (n != columns) FormatError("rows of different lengths in a table of one row length");
    }
    const std::span<float> row = v[static_cast<std::size_t>(i)];
    ReadBuffer(row.data(), row.size_bytes());
  }
}
void TMyFileStream::WriteArrayOfArrayOfExtended(const TDynamicMatrix& v) {
  WriteRows(*this, v, [this](const auto& r) { WriteArrayOfExtended(r); });
}
void TMyFileStream::ReadArrayOfArrayOfExtended(TDynamicMatrix& v, double Version) {
  ReadRows(*this, v, [this, Version](auto& r) { ReadArrayOfExtended(r, Version); });
}
void TMyFileStream::WriteArrayOfArrayOfInteger(const TDynamicMatrixInteger& v) {
  WriteRows(*this, v, [this](const auto& r) { WriteArrayOfInteger(r); });
}
void TMyFileStream::ReadArrayOfArrayOfInteger(TDynamicMatrixInteger& v) {
  ReadRows(*this, v, [this](auto& r) { ReadArrayOfInteger(r); });
}
void TMyFileStream::WriteArrayOfArrayOfString(const TDynamicMatrixString& v) {
  WriteRows(*this, v, [this](const auto& r) { WriteArrayOfString(r); });
}
void TMyFileStream::ReadArrayOfArrayOfString(TDynamicMatrixString& v, double Version) {
  ReadRows(*this, v, [this, Version](auto& r) { ReadArrayOfString(r, Version); });
}
void TMyFileStream::WriteArrayOfArrayOfAnsiString(const TDynamicMatrixAnsiString& v) {
  WriteRows(*this, v, [this](const auto& r) { WriteArrayOfAnsiString(r); });
}
void TMyFileStream::ReadArrayOfArrayOfAnsiString(TDynamicMatrixAnsiString& v) {
  ReadRows(*this, v, [this](auto& r) { ReadArrayOfAnsiString(r); });
}
void TMyFileStream::WriteArrayOfArrayOfArrayOfSingle(const TDynamic3DMatrixSingle& v) {
  WriteRows(*this, v, [this](const auto& m) { WriteArrayOfArrayOfSingle(m); });
}
void TMyFileStream::ReadArrayOfArrayOfArrayOfSingle(TDynamic3DMatrixSingle& v) {
  ReadRows(*this, v, [this](auto& m) { ReadArrayOfArrayOfSingle(m); });
}
void TMyFileStream::WriteArrayOfArrayOfArrayOfExtended(const TDynamic3DMatrix& v) {
  WriteRows(*this, v, [this](const auto& m) { WriteArrayOfArrayOfExtended(m); });
}
void TMyFileStream::ReadArrayOfArrayOfArrayOfExtended(TDynamic3DMatrix& v, double Version) {
  ReadRows(*this, v, [this, Version](auto& m) { ReadArrayOfArrayOfExtended(m, Version); });
}

// ---- Project header -------------------------------------------------------------------------

bool ComponentStoresProjectFileName(std::string_view componentName) {
  // Compared exactly, including case. Writer and readers share this list, so changing an entry
  // changes where the content begins in that component's files.
  static constexpr std::string_view kWithFileName[] = {
      "Time Series Analysis",
      "Reflection",
      "3D Wave Analysis",
      "Filtering",
      "Convert Pressure to Elevation",
      "Wave Gauge Calibration",
      "Show Sampled Signal",
      "Data File Conversion",
      "Compare Signals",
      "Curve Fitting",
      "Modify Signals",
  };
  return std::find(std::begin(kWithFileName), std::end(kWithFileName), componentName) !=
         std::end(kWithFileName);
}

// The order is fixed: text, version, component name, format and, for some components, the file
// name. The version is written in the 10-byte form because a reader has to decode it before it can
// know which encoding the rest uses.
void WriteProjectHeader(TMyFileStream& stream, std::string_view componentName, std::int32_t Format,
                        std::string_view projectFileName) {
  stream.WriteAnsiString(kProjectHeaderText);
  stream.WriteExtended80(DoubleToExtended80(MarelogVersion));
  stream.WriteString(componentName);
  stream.WriteInteger(Format);
  if (ComponentStoresProjectFileName(componentName)) stream.WriteString(projectFileName);
}

TProjectHeader ReadProjectHeader(TMyFileStream& stream) {
  TProjectHeader h;
  stream.ReadAnsiString(h.HeaderText);
  stream.ReadExtended(h.Version, 0.0);  // always the 10-byte form
  // From here on the version just read chooses the encoding, so it must be read before any
  // version-dependent item.
  stream.ReadString(h.ComponentName, h.Version);
  stream.ReadInteger(h.Format);
  // A listed component has a stored file name only from 2.67 on; reading one from an earlier file
  // would consume the start of the content.
  if (ComponentStoresProjectFileName(h.ComponentName) && h.Version >= 2.67) {
    stream.ReadString(h.ProjectFileName, h.Version);
  }
  return h;
}

// ---- Frames ---------------------------------------------------------------------------------

bool ConfirmOverwriteOfOlderProject(const std::filesystem::path& fileName,
                                    const TProjectFileState& state, TUserPrompt& prompt) {
  // Asks only when the project came with a version above 0 and below the current one.
  if (!(state.ProjectVersion > 0.0 && state.ProjectVersion < MarelogVersion)) return true;
  std::error_code ec;
  // With the error_code form a failed check raises nothing and counts as no existing file, so no
  // question is asked.
  if (!std::filesystem::exists(fileName, ec)) return true;
  const std::string message =
      "The existing file is saved with version " + FloatToStrGeneral(state.ProjectVersion) +
      " of Marelog. If you overwrite this file you cannot open it in the older version again." +
      "\r\rDo you want to replace the existing file?";
  return prompt.Ask(message, TPromptKind::Warning, TPromptButtons::YesNo) == TPromptAnswer::Yes;
}

// Returns false only when the user declines, with state and file untouched. Failures leave as
// exceptions, with the state restored.
bool SaveProjectFrame(const std::filesystem::path& fileName, std::int32_t Format,
                      std::string_view componentName, TProjectFileState& state, TUserPrompt& prompt,
                      const std::function<void(TMyFileStream&)>& writeContent) {
  if (!ConfirmOverwriteOfOlderProject(fileName, state, prompt)) return false;
  const TProjectFileState before = state;
  // The state already names the new version and format while writeContent runs.
  state.ProjectVersion = MarelogVersion;
  state.ProjectFormat = Format;
  try {
    TMyFileStream stream(fileName, TMyFileStream::fmCreate);
    stream.Rewrite();
    WriteProjectHeader(stream, componentName, Format, fileName.string());
    if (writeContent) writeContent(stream);
    // Comes last, so an exception from the header or the content skips it and the stream is
    // destroyed uncommitted.
    stream.Commit();
  } catch (...) {
    state = before;
    throw;
  }
  return true;
}

// Turns a failed read into a result. For a newer file the user may keep what was read, which
// returns OpenedPartly and leaves CloseWithoutSave alone. No, Cancel, or a file that is not newer
// sets that flag and returns Failed.
TOpenProjectResult ProjectReadFailed(bool Newer, TProjectFileState& State, TUserPrompt& Prompt) {
  if (Newer) {
    const TPromptAnswer answer = Prompt.Ask(
        "File is saved with a newer version of Marelog. Which seems not to be compatible with "
        "the version you are running\r\rDo you want to try to open it anyway?",
        TPromptKind::Error, TPromptButtons::YesNoCancel);
    if (answer == TPromptAnswer::Yes) return TOpenProjectResult::OpenedPartly;
  } else {
    Prompt.Ask(ProjectFormatErrorMessage(), TPromptKind::Error, TPromptButtons::OK);
  }
  State.CloseWithoutSave = true;
  return TOpenProjectResult::Failed;
}

std::string ProjectFormatErrorMessage() {
  return std::string("Error in file format.\r\rPlease send error report to ") + kSupportEMail;
}

TOpenProjectResult OpenProjectFrame(
    const std::filesystem::path& fileName, TProjectFileState& state, TUserPrompt& prompt,
    const std::function<void(TMyFileStream&, double)>& readContent) {
  // Stands outside the try block, so a file that cannot be opened raises EFileIOError to the
  // caller instead of showing the format message.
  TMyFileStream stream(fileName, TMyFileStream::fmOpenRead);
  stream.SetPosition(0);
  bool newer = false;
  try {
    std::string headerText;
    stream.ReadAnsiString(headerText);
    double version = 0.0;
    stream.ReadExtended(version, 0.0);
    // Set before the content is read, so version and format stay in the state even when the
    // content fails.
    state.ProjectVersion = version;
    // A failure before this point leaves newer false and is reported as a plain format error.
    newer = version > MarelogVersion;
    std::string componentName;
    stream.ReadString(componentName, version);
    std::int32_t format = 0;
    stream.ReadInteger(format);
    state.ProjectFormat = format;
    // The name is read only to move past it to the content; the condition must match the one in
    // ReadProjectHeader.
    if (ComponentStoresProjectFileName(componentName) && version >= 2.67) {
      std::string storedName;
      stream.ReadString(storedName, version);
    }
    if (readContent) readContent(stream, version);
    return TOpenProjectResult::Opened;
  } catch (const std::exception&) {
    return ProjectReadFailed(newer, state, prompt);
  }
}

// ---- Detection ------------------------------------------------------------------------------

namespace {

// The line starting at `pos` without its line end; advances `pos` past the line end.
std::string_view NextLine(std::string_view bytes, std::size_t& pos) {
  // After a last line without a line end pos is size + 1, and substr would throw for it. For "ab"
  // the first call sets pos to 3, and the next starts at 2 and returns an empty line.
  const std::size_t start = std::min(pos, bytes.size());
  std::size_t end = bytes.find('\n', start);
  if (end == std::string_view::npos) end = bytes.size();
  pos = end + 1;
  std::string_view line = bytes.substr(start, end - start);
  // Removes the carriage return of a CR LF line end, so both kinds of line end compare equal.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool IsHeaderText(std::string_view s) {
  return s == kProjectHeaderText || s == kOldProjectHeaderText;
}

}  // namespace

TProjectType DetectProjectFormatAndTypeOfBytes(const std::string& bytes) {
  TProjectType result;
  std::size_t pos = 0;
  // Tries the text form first: header text on line one, a line that is skipped, and the project
  // type on line three. The version is not filled in for this form.
  if (IsHeaderText(NextLine(bytes, pos))) {
    result.ProjectFormat = 1;
    NextLine(bytes, pos);
    result.ProjectType = Cp1252ToUtf8(NextLine(bytes, pos));
    return result;
  }
  // In the binary form the header text follows its 8-byte count and is 16 bytes long, so both must
  // be present before substr is used.
  if (bytes.size() >= 24 && IsHeaderText(std::string_view(bytes).substr(8, 16))) {
    try {
      TMyFileStream stream(bytes);
      // 8 bytes of count and 16 of text precede the version.
      stream.SetPosition(24);
      double version = 0.0;
      stream.ReadExtended(version, 0.0);
      std::string type;
      stream.ReadString(type, version);
      // Filled in only after both reads succeeded, so a header that ends early leaves the result
      // at its defaults.
      result.ProjectFormat = 0;
      result.ProjectVersion = version;
      result.ProjectType = type;
    } catch (const EFileFormatError&) {
      // A header cut short is no project that can be opened.
    }
  }
  return result;
}

TProjectType DetectProjectFormatAndType(const std::filesystem::path& fileName) {
  try {
    // The header and the first lines of a text project lie well within this.
    return DetectProjectFormatAndTypeOfBytes(ReadWholeFile(fileName, 1 << 16));
  } catch (const EFileIOError&) {
    // A file that cannot be opened or read gives the same default result as one that is no
    // project, so callers see no exception for it.
    return TProjectType{};
  }
}
