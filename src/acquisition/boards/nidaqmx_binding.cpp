/*
 * Loads the NI-DAQmx library at run time, resolves its functions by name into global pointers, and
 * converts the buffers those functions fill into program types. A load count is shared by the
 * callers: the first successful load binds the pointers, and the unload that brings the count to
 * zero clears them and closes the library. Calls made through the ni wrappers return an error code
 * when a pointer is null, and the error text lookup turns that code into a message naming the
 * function.
 */
#include "acquisition/boards/nidaqmx_binding.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "types/text_codec.h"

bool NIDAQmxLoaded = false;
void* NIDAQmxLibHandle = nullptr;
std::int32_t NIDAQmxLoadCount = 0;

// The call list applies the macro it is given to its entries, so definition, clearing, binding and
// wrapping stay in step from one list.
#define MARELOG_NIDAQMX_ENTRY(Name, Params, Args) TDAQmx##Name DAQmx##Name = nullptr;
MARELOG_NIDAQMX_CALLS(MARELOG_NIDAQMX_ENTRY)
#undef MARELOG_NIDAQMX_ENTRY

namespace {

std::string gLibraryFile;
// Kept per thread, so the error text must be asked for on the thread whose call failed.
thread_local std::string gMissingFunction;

void ClearEntries() {
#define MARELOG_NIDAQMX_CLEAR(Name, Params, Args) DAQmx##Name = nullptr;
  MARELOG_NIDAQMX_CALLS(MARELOG_NIDAQMX_CLEAR)
#undef MARELOG_NIDAQMX_CLEAR
}

// A name the library lacks leaves its pointer null without failing the load; only calls to that
// function then report it as not available.
void BindEntries(void* handle) {
#define MARELOG_NIDAQMX_BIND(Name, Params, Args) \
  DAQmx##Name = reinterpret_cast<TDAQmx##Name>(dlsym(handle, "DAQmx" #Name));
  MARELOG_NIDAQMX_CALLS(MARELOG_NIDAQMX_BIND)
#undef MARELOG_NIDAQMX_BIND
}

// The library of the setting: an absolute path as it stands; empty: the vendor library by name
// through the system linker's paths, refused when it came from the working folder (a relative
// search path entry) rather than a system folder. Null when nothing may or can be loaded.
void* OpenLibrary(const std::string& file) {
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
  // library's symbols out of later symbol resolution, so entries are looked up through the handle.
  constexpr int kMode = RTLD_NOW | RTLD_LOCAL;
  if (!file.empty()) {
    if (!std::filesystem::path(file).is_absolute()) return nullptr;
    return dlopen(file.c_str(), kMode);
  }
  void* handle = dlopen(kNIDAQmxDefaultLibrary, kMode);
  if (handle == nullptr) return nullptr;
  link_map* map = nullptr;
  bool accepted = false;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
    const std::filesystem::path loaded(map->l_name);
    std::error_code ec;
    const auto folder = std::filesystem::weakly_canonical(loaded.parent_path(), ec);
    const auto cwd = std::filesystem::current_path(ec);
    const auto here = std::filesystem::weakly_canonical(cwd, ec);
    accepted = loaded.is_absolute() && !ec && folder != here;
  }
  if (!accepted) {
    dlclose(handle);
    return nullptr;
  }
  return handle;
}

// Bounded by size, so a buffer without a terminator counts in full; null counts as empty.
std::size_t TextLength(const char* buffer, std::size_t size) {
  if (buffer == nullptr) return 0;
  const void* nul = std::memchr(buffer, '\0', size);
  return nul == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(nul) - buffer);
}

std::int32_t NotAvailable(const char* name) {
  gMissingFunction = name;
  return kNIDAQmxNotAvailable;
}

std::string NotAvailableText(const std::string& name) {
  return "Function " + name + " is not available in the loaded NI-DAQmx library";
}

}  // namespace

void SetNIDAQmxLibraryFile(const std::string& File) { gLibraryFile = File; }
std::string NIDAQmxLibraryFile() { return gLibraryFile; }

void LoadNIDAQmx() {
  // Counted even when loading fails, so each load pairs with one unload; a later load tries again
  // while nothing is loaded.
  ++NIDAQmxLoadCount;
  if (NIDAQmxLoaded) return;
  void* handle = nullptr;
  try {
    handle = OpenLibrary(gLibraryFile);
  } catch (...) {
    handle = nullptr;
  }
  if (handle == nullptr) return;
  NIDAQmxLibHandle = handle;
  NIDAQmxLoaded = true;
  try {
    BindEntries(handle);
  } catch (...) {
    UnloadNIDAQmx();
  }
}

void UnloadNIDAQmx() {
  if (NIDAQmxLoadCount <= 0) return;
  // After two loads, the first unload takes the count from 2 to 1 and keeps the library; the
  // second reaches 0 and releases it.
  if (--NIDAQmxLoadCount > 0) return;
  // Entries into a released library would lead nowhere: they are cleared, so that a late call
  // fails cleanly instead.
  ClearEntries();
  if (NIDAQmxLibHandle != nullptr) dlclose(NIDAQmxLibHandle);
  NIDAQmxLibHandle = nullptr;
  NIDAQmxLoaded = false;
}

void NIBufferToString(const char* Buffer, std::size_t Size, std::string& Text) {
  Text = Cp1252ToUtf8(std::string_view(Buffer, TextLength(Buffer, Size)));
}

// Splits at comma plus space: "Dev1, Dev2" gives p = 4, then drops 6 characters, leaving "Dev2". A
// trailing separator adds no empty entry.
void NIBufferToStringList(const char* Buffer, std::size_t Size, TDynamicVectorString& List) {
  std::string text;
  NIBufferToString(Buffer, Size, text);
  List.clear();
  std::string_view rest(text);
  while (!rest.empty()) {
    const auto p = rest.find(", ");
    if (p == std::string_view::npos) {
      List.emplace_back(rest);
      break;
    }
    List.emplace_back(rest.substr(0, p));
    rest.remove_prefix(p + 2);
  }
}

void NIBufferToRangesArray(const double* Values, std::size_t Size, RangesArray& Ranges) {
  Ranges.clear();
  if (Values == nullptr) return;
  for (std::size_t i = 0; i + 1 < Size; i += 2) {
    // Only a pair of two zeros ends the list: -10, 10, 0, 5, 0, 0 gives two ranges. An unpaired
    // last value is ignored.
    if (Values[i] == 0.0 && Values[i + 1] == 0.0) break;
    Ranges.push_back({Values[i], Values[i + 1]});
  }
}

void NIBufferToDynamicVector(const double* Values, std::size_t Size, TDynamicVector& Vector) {
  // Index 0 always holds 0.0 and the values start at index 1: 10, 20, 0 becomes 0, 10, 20.
  Vector.assign(1, 0.0);
  if (Values == nullptr) return;
  for (std::size_t i = 0; i < Size && Values[i] != 0.0; ++i) Vector.push_back(Values[i]);
}

void GetNIDAQmxErrorString(std::int32_t Code, std::string& Text) {
  Text.clear();
  if (Code == kNIDAQmxNotAvailable) {
    Text = NotAvailableText(gMissingFunction.empty() ? "(unknown)" : gMissingFunction);
    return;
  }
  if (DAQmxGetErrorString == nullptr) {
    Text = NotAvailableText("DAQmxGetErrorString");
    return;
  }
  constexpr std::uint32_t kSize = 5000;
  std::vector<char> buffer(kSize, '\0');
  DAQmxGetErrorString(Code, buffer.data(), kSize);
  // The last byte is the terminator's place: a longer text is cut there.
  Text = Cp1252ToUtf8(std::string_view(buffer.data(), TextLength(buffer.data(), kSize - 1)));
}

namespace ni {
// The null check comes before the call and records the name that GetNIDAQmxErrorString reports.
#define MARELOG_NIDAQMX_WRAPPER(Name, Params, Args)                 \
  std::int32_t Name Params {                                        \
    if (DAQmx##Name == nullptr) return NotAvailable("DAQmx" #Name); \
    return DAQmx##Name Args;                                        \
  }
MARELOG_NIDAQMX_CALLS(MARELOG_NIDAQMX_WRAPPER)
#undef MARELOG_NIDAQMX_WRAPPER
}  // namespace ni
