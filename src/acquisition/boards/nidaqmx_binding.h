#pragma once
// The NI-DAQmx binding: the library is loaded at run time (so that the program runs without it)
// from the file named in the setting DataAcquisition/NIDAQmxLibrary, and each of the calls of
// nidaqmx_calls.h is bound by its exact export name into the entry variable of the same name.
//
// Loading is reference-counted (LoadNIDAQmx / UnloadNIDAQmx, main thread only, while no
// acquisition runs). The library file must be named by an absolute path; a relative one is
// refused. An empty setting loads the vendor library by its name through the system linker's
// paths only: a file found in the working folder is refused.
//
// Callers go through the wrappers in namespace ni (ni::CreateTask, ...): a wrapper whose entry is
// not bound (library not loaded, or an older library without that function) returns
// kNIDAQmxNotAvailable, and GetNIDAQmxErrorString gives "Function <name> is not available in the
// loaded NI-DAQmx library" for it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "acquisition/boards/nidaqmx_calls.h"
#include "types/dynamic_arrays.h"

// The binding's state.
extern bool NIDAQmxLoaded;
extern void* NIDAQmxLibHandle;
extern std::int32_t NIDAQmxLoadCount;

// The entry variables, one per call, named as the C function; null until bound.
#define MARELOG_NIDAQMX_ENTRY(Name, Params, Args) extern TDAQmx##Name DAQmx##Name;
MARELOG_NIDAQMX_CALLS(MARELOG_NIDAQMX_ENTRY)
#undef MARELOG_NIDAQMX_ENTRY

// The vendor library's file name, used when the setting is empty.
inline constexpr const char* kNIDAQmxDefaultLibrary = "libnidaqmx.so";
// Status of a call whose entry is not bound.
inline constexpr std::int32_t kNIDAQmxNotAvailable = -1999999;

// The library file of the next load: the value of the setting DataAcquisition/NIDAQmxLibrary.
void SetNIDAQmxLibraryFile(const std::string& File);
std::string NIDAQmxLibraryFile();

// Raises the load count; loads and binds the library when not loaded yet. A library that is
// missing, refused or cannot be loaded leaves NIDAQmxLoaded false, without a message.
void LoadNIDAQmx();
// Lowers the load count; at 0 the library is released and NIDAQmxLoaded becomes false. A count
// already at 0 stays there.
void UnloadNIDAQmx();

// Buffers the callers hand to the library.
inline constexpr std::size_t kNIBufferSize = 32001;
using TNITextBuffer = std::array<char, kNIBufferSize>;
using TNINumberBuffer = std::array<double, kNIBufferSize>;

// The text from index 0 up to the first NUL, or to the buffer's end when there is none; the
// bytes are Windows-1252.
void NIBufferToString(const char* Buffer, std::size_t Size, std::string& Text);
// The ", "-separated items of the buffer's text, in order (a comma without a blank stays).
void NIBufferToStringList(const char* Buffer, std::size_t Size, TDynamicVectorString& List);
// (low, high) pairs from index 0 up to the first pair whose values are both 0 (or the end).
void NIBufferToRangesArray(const double* Values, std::size_t Size, RangesArray& Ranges);
// 0 followed by the values up to the first 0 (or the end).
void NIBufferToDynamicVector(const double* Values, std::size_t Size, TDynamicVector& Vector);

inline void NIBufferToString(const TNITextBuffer& Buffer, std::string& Text) {
  NIBufferToString(Buffer.data(), Buffer.size(), Text);
}
inline void NIBufferToStringList(const TNITextBuffer& Buffer, TDynamicVectorString& List) {
  NIBufferToStringList(Buffer.data(), Buffer.size(), List);
}
inline void NIBufferToRangesArray(const TNINumberBuffer& Values, RangesArray& Ranges) {
  NIBufferToRangesArray(Values.data(), Values.size(), Ranges);
}
inline void NIBufferToDynamicVector(const TNINumberBuffer& Values, TDynamicVector& Vector) {
  NIBufferToDynamicVector(Values.data(), Values.size(), Vector);
}

// The library's description of Code (at most 4999 bytes), or the not-available text of the last
// unbound call on this thread for kNIDAQmxNotAvailable.
void GetNIDAQmxErrorString(std::int32_t Code, std::string& Text);

// The wrappers.
namespace ni {
#define MARELOG_NIDAQMX_WRAPPER(Name, Params, Args) std::int32_t Name Params;
MARELOG_NIDAQMX_CALLS(MARELOG_NIDAQMX_WRAPPER)
#undef MARELOG_NIDAQMX_WRAPPER
}  // namespace ni
