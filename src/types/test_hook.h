#pragma once
// A function that tests put in at a given moment of the program (a lock found busy, a stage of a
// write, the start of a program, the write of a log). Setting and taking it are safe from any
// thread; a function taken stays callable while another is set. Tests set one for a scope with
// TScopedTestHook (testing/scoped_test_hook.h).
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

template <class Signature>
class TTestHook {
 public:
  using TFunction = std::function<Signature>;
  using TTaken = std::shared_ptr<const TFunction>;

  // The function set now; null: none.
  TTaken Get() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return function_;
  }
  // Sets Function (empty: none); the one set before.
  TTaken Set(TFunction Function) {
    return Put(Function ? std::make_shared<const TFunction>(std::move(Function)) : nullptr);
  }
  // Sets what Get or Set gave; the one set before.
  TTaken Put(TTaken Function) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::swap(function_, Function);
    return Function;
  }

 private:
  mutable std::mutex mutex_;
  TTaken function_;
};
