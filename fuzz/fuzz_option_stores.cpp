// The option stores that the Reflection and 3D Wave Analysis windows read from the settings,
// over arbitrary stored texts: every value is either taken or replaced by its built-in value
// (and written back), never a crash; and reading what was written back takes every value as it
// is, writing nothing. The time series options and the main window settings are read through
// Qt's settings and the application library, which the core-only fuzz build does not hold; their
// rules are tested in their own test programs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/directional/directional_options.h"
#include "analysis/reflection/reflection_options.h"
#include "analysis/shared/options_store.h"

namespace {

struct TMapStore : TOptionsStore {
  std::map<std::string, std::string> Values;
  std::set<std::string> Written;
  std::optional<std::string> Read(const std::string& name) override {
    const auto it = Values.find(name);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& name, const std::string& text) override {
    Values[name] = text;
    Written.insert(name);
  }
};

// Every stored name of both option sets: what a first read of an empty store writes back.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    TMapStore reflection, directional;
    TReflectionOptions r;
    DefaultMoreOptions(r);
    ReadReflectionOptions(reflection, r);
    TDirectionalOptions d;
    ReadDirectionalOptions(directional, d);
    std::set<std::string> all = reflection.Written;
    all.insert(directional.Written.begin(), directional.Written.end());
    all.insert("MLM_Range00");  // not read, yet a settings file may hold it
    return std::vector<std::string>(all.begin(), all.end());
  }();
  return names;
}

}  // namespace

// The input is records of one byte choosing the name and the value text up to a line feed. The
// two windows keep their options in groups of their own: each reads its own store.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string>& names = Names();
  TMapStore reflection;
  for (std::size_t i = 0; i < size;) {
    const std::string& name = names[data[i++] % names.size()];
    std::string value;
    while (i < size && data[i] != '\n') value += static_cast<char>(data[i++]);
    ++i;
    reflection.Values[name] = value;
  }
  TMapStore directional = reflection;
  TReflectionOptions r;
  DefaultMoreOptions(r);
  ReadReflectionOptions(reflection, r);
  TDirectionalOptions d;
  ReadDirectionalOptions(directional, d);

  // What was written back reads as it is.
  reflection.Written.clear();
  directional.Written.clear();
  TReflectionOptions again;
  DefaultMoreOptions(again);
  if (ReadReflectionOptions(reflection, again) != 0 || !reflection.Written.empty()) std::abort();
  TDirectionalOptions d2;
  if (!ReadDirectionalOptions(directional, d2).empty() || !directional.Written.empty())
    std::abort();
  return 0;
}
