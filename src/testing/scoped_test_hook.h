#pragma once
// Sets a test hook (types/test_hook.h) for a scope and puts back the one before, also when the
// test ends early.
#include <utility>

#include "types/test_hook.h"

template <class Hook>
class TScopedTestHook {
 public:
  TScopedTestHook(Hook& Into, typename Hook::TFunction Function)
      : hook_(Into), earlier_(Into.Set(std::move(Function))) {}
  ~TScopedTestHook() { hook_.Put(std::move(earlier_)); }
  TScopedTestHook(const TScopedTestHook&) = delete;
  TScopedTestHook& operator=(const TScopedTestHook&) = delete;

 private:
  Hook& hook_;
  typename Hook::TTaken earlier_;
};
