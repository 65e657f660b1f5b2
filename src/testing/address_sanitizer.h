#pragma once
// MARELOG_ASAN is defined in a build with AddressSanitizer, and the sanitizer's allocator
// interface is included then: the tests that measure heap use read its counts.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MARELOG_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MARELOG_ASAN 1
#endif
#ifdef MARELOG_ASAN
#include <sanitizer/allocator_interface.h>
#endif
