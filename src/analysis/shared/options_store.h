#pragma once
// A store of named values as text: the program's settings file, or memory in tests. The option
// readers and writers of the analysis windows take it.
#include <optional>
#include <string>

class TOptionsStore {
 public:
  virtual ~TOptionsStore() = default;
  virtual std::optional<std::string> Read(const std::string& name) = 0;
  virtual void Write(const std::string& name, const std::string& text) = 0;
};
