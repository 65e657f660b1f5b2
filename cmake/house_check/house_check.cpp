// house_check types-owners <src folder>
// house_check component-includes <src folder>
//
// The two rules of the source tree's folders, read as the compiler reads the sources: comments,
// string and character literals are no code; every #include is read, quoted or angled, and is
// resolved as the compiler resolves it (a quoted path beside the including file first, then under
// the src folder, which is the include root; `../` steps are followed).
//
// types-owners: src/types/ (its sub-folders included) holds only what at least two folders use.
//   For each type declared at file or namespace scope in a types/ header (struct, class, union,
//   enum, using alias or typedef; indented, templated or with attributes alike):
//   - the folders outside types/ that name it in their code (each analysis component and each
//     shared layer counts as a folder of its own) must be at least two. The program (app/), the
//     test support (testing/) and tests do not count: `*_test.cpp`, `*_test_support.*`,
//     `*_test_fixture.*`, and every header that only tests include (directly or through other
//     such headers), whatever its name. A type also counts as named where a type of types/ that names it in its
//     definition is named (the element of an array alias, the member records of a record),
//     unless that type is a stated exception (the stream machinery names every stored type);
//   - no header outside types/ declares a type of the same name;
//   - a types/ source includes no header of the tree outside types/ (its tests may include the
//     test support).
// component-includes: the components are read from the tree: every folder of src/ but the
//   shared layers, the program (app/) and the test support (testing/), and every folder of
//   analysis/ but analysis/shared. A component folder includes no other component's folder and
//   not the program; a shared layer includes no component, not the program and no shared layer
//   above its own, in the order of the layers below the components:
//     types, numeric, datafiles, presentation, ui, analysis/shared    (their core code)
//     ui, datafiles, analysis/shared                                    (their windows)
//   where a layer's windows are its files under forms/, reports/, charts/ or report/ (Qt code).
//   Core code, of a shared layer or of a component, includes no window code of any folder.
//   Only tests and the headers that only tests include include the test support (testing/).
//
// Exit status 0 when the rule holds, 1 with one line per breach on stderr, 2 on a usage error.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TInclude {
  std::string Path;
  bool Angled = false;
};

// A source as the compiler sees it: its code with comments and literals blanked, its includes.
struct TSource {
  fs::path File;
  std::string Rel;  // relative to the src folder, with '/'
  std::string Code;
  std::vector<TInclude> Includes;
};

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Blanks comments and string/character literals (raw strings too), keeping line breaks, and
// reads the #include directives of the lines that begin with '#'.
TSource Lex(const fs::path& file, const std::string& rel) {
  const std::string text = ReadFile(file);
  TSource src;
  src.File = file;
  src.Rel = rel;
  std::string& out = src.Code;
  out.reserve(text.size());
  const std::size_t n = text.size();
  bool lineStart = true;  // only blanks since the line began
  std::size_t i = 0;
  const auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < n; ++k) out += text[k] == '\n' ? '\n' : ' ';
  };
  while (i < n) {
    const char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      std::size_t end = text.find('\n', i);
      if (end == std::string::npos) end = n;
      blank(i, end);
      i = end;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      std::size_t end = text.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
      blank(i, end);
      i = end;
      continue;
    }
    if (lineStart && c == '#') {
      // A directive: #include reads its path before the literal is blanked.
      std::size_t k = i + 1;
      while (k < n && (text[k] == ' ' || text[k] == '\t')) ++k;
      if (text.compare(k, 7, "include") == 0) {
        k += 7;
        while (k < n && (text[k] == ' ' || text[k] == '\t')) ++k;
        if (k < n && (text[k] == '"' || text[k] == '<')) {
          const char close = text[k] == '"' ? '"' : '>';
          const std::size_t end = text.find_first_of(std::string(1, close) + "\n", k + 1);
          if (end != std::string::npos && text[end] == close) {
            src.Includes.push_back({text.substr(k + 1, end - k - 1), close == '>'});
            blank(i, end + 1);
            i = end + 1;
            lineStart = false;
            continue;
          }
        }
      }
    }
    if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
        (i == 0 ||
         !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
      const std::size_t open = text.find('(', i + 2);
      if (open != std::string::npos) {
        const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
        std::size_t end = text.find(close, open);
        end = end == std::string::npos ? n : end + close.size();
        blank(i, end);
        i = end;
        lineStart = false;
        continue;
      }
    }
    if (c == '"' ||
        (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])) &&
                        i + 1 < n && std::isxdigit(static_cast<unsigned char>(text[i + 1]))))) {
      // A literal to its closing quote (a digit separator such as 1'000 is no literal).
      std::size_t k = i + 1;
      while (k < n && text[k] != c && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
      const std::size_t end = std::min(n, k + 1);
      blank(i, end);
      i = end;
      lineStart = false;
      continue;
    }
    out += c;
    if (c == '\n') {
      lineStart = true;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      lineStart = false;
    }
    ++i;
  }
  return src;
}

std::string Slashed(const fs::path& p) { return p.generic_string(); }

// The sources of the tree (.h and .cpp), sorted.
std::vector<TSource> ReadTree(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext == ".h" || ext == ".cpp") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<TSource> sources;
  for (const auto& f : files) sources.push_back(Lex(f, Slashed(fs::relative(f, root))));
  return sources;
}

// The folder a source belongs to: analysis/<name> for the analysis folders, else its top folder
// ("" for a file at the top).
std::string OwnerFolder(const std::string& rel) {
  const std::size_t slash = rel.find('/');
  if (slash == std::string::npos) return "";
  const std::string top = rel.substr(0, slash);
  if (top == "analysis") {
    const std::size_t next = rel.find('/', slash + 1);
    if (next != std::string::npos) return rel.substr(0, next);
  }
  return top;
}

// The tree file an include names, relative to the src folder; "" when it names none of the tree.
std::string Resolve(const fs::path& root, const TSource& from, const TInclude& inc) {
  const auto inside = [&](const fs::path& p) -> std::string {
    const fs::path n = p.lexically_normal();
    const fs::path rel = n.lexically_relative(root.lexically_normal());
    if (rel.empty() || *rel.begin() == "..") return "";
    return Slashed(rel);
  };
  if (!inc.Angled) {
    const fs::path beside = from.File.parent_path() / inc.Path;
    if (fs::exists(beside)) return inside(beside);
  }
  const fs::path under = root / inc.Path;
  if (fs::exists(under)) return inside(under);
  // A missing header still names its folder when the path starts with a folder of the tree.
  const fs::path first = *fs::path(inc.Path).begin();
  if (first != ".." && first != "." && fs::is_directory(root / first)) return inside(under);
  return "";
}

bool IsTestName(const std::string& rel) {
  const std::string name = fs::path(rel).filename().string();
  const auto ends = [&](const std::string& s) {
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  return ends("_test.cpp") || name.find("_test_support.") != std::string::npos ||
         name.find("_test_fixture.") != std::string::npos;
}

// The test code of the tree: the files named as tests, and the headers that only test code
// includes (a helper of a folder's tests, whatever its name), to a fixed point.
std::set<std::string> TestCode(const fs::path& root, const std::vector<TSource>& sources) {
  std::map<std::string, std::set<std::string>> includers;  // header -> the files including it
  for (const TSource& s : sources)
    for (const TInclude& inc : s.Includes) {
      const std::string target = Resolve(root, s, inc);
      if (!target.empty() && target != s.Rel) includers[target].insert(s.Rel);
    }
  std::set<std::string> tests;
  for (const TSource& s : sources)
    if (IsTestName(s.Rel)) tests.insert(s.Rel);
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [header, from] : includers) {
      if (tests.count(header) || fs::path(header).extension() != ".h") continue;
      if (std::all_of(from.begin(), from.end(), [&](const std::string& f) {
            return tests.count(f) > 0;
          }))
        changed |= tests.insert(header).second;
    }
  }
  return tests;
}

// ---- tokens and declarations -------------------------------------------------------------

struct TToken {
  std::string Text;
  bool Word = false;
};

std::vector<TToken> Tokens(const std::string& code) {
  std::vector<TToken> t;
  const std::size_t n = code.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(code[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalpha(c) || c == '_') {
      std::size_t k = i;
      while (k < n && (std::isalnum(static_cast<unsigned char>(code[k])) || code[k] == '_')) ++k;
      t.push_back({code.substr(i, k - i), true});
      i = k;
    } else if (std::isdigit(c)) {
      std::size_t k = i;
      while (k < n && (std::isalnum(static_cast<unsigned char>(code[k])) || code[k] == '.' ||
                       code[k] == '\'' || code[k] == '_'))
        ++k;
      i = k;
    } else if (c == '#') {
      // Other directives (#pragma, #define ...) are skipped to their line's end.
      std::size_t end = code.find('\n', i);
      while (end != std::string::npos && end > 0 && code[end - 1] == '\\')
        end = code.find('\n', end + 1);
      i = end == std::string::npos ? n : end;
    } else {
      t.push_back({std::string(1, static_cast<char>(c)), false});
      ++i;
    }
  }
  return t;
}

struct TDeclaration {
  std::string Name;
  std::set<std::string> Uses;  // the names its definition holds
};

// Skips a balanced group opened at t[i] (one of ( [ { <) and returns the index after it.
std::size_t SkipGroup(const std::vector<TToken>& t, std::size_t i) {
  const std::string open = t[i].Text;
  const std::string close = open == "(" ? ")" : open == "[" ? "]" : open == "{" ? "}" : ">";
  int depth = 0;
  for (; i < t.size(); ++i) {
    if (t[i].Text == open) ++depth;
    if (t[i].Text == close && --depth == 0) return i + 1;
  }
  return t.size();
}

// Skips attributes: [[...]], alignas(...), __attribute__((...)), __declspec(...).
std::size_t SkipAttributes(const std::vector<TToken>& t, std::size_t i) {
  for (;;) {
    if (i + 1 < t.size() && t[i].Text == "[" && t[i + 1].Text == "[") {
      i = SkipGroup(t, i);
    } else if (i + 1 < t.size() &&
               (t[i].Text == "alignas" || t[i].Text == "__attribute__" ||
                t[i].Text == "__declspec") &&
               t[i + 1].Text == "(") {
      i = SkipGroup(t, i + 1);
    } else {
      return i;
    }
  }
}

// The types a source declares at file or namespace scope (definitions, aliases and typedefs;
// forward declarations are no declarations here).
std::vector<TDeclaration> Declarations(const std::string& code) {
  const std::vector<TToken> t = Tokens(code);
  std::vector<TDeclaration> found;
  // The kinds of the open braces: 'n' namespace (or extern "C"), 'o' anything else.
  std::vector<char> scopes;
  char pending = 'o';
  const auto atNamespaceScope = [&] {
    return std::all_of(scopes.begin(), scopes.end(), [](char k) { return k == 'n'; });
  };
  const auto collect = [&](std::size_t from, std::size_t to, TDeclaration& d) {
    for (std::size_t k = from; k < to && k < t.size(); ++k)
      if (t[k].Word) d.Uses.insert(t[k].Text);
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string& w = t[i].Text;
    if (w == "{") {
      scopes.push_back(pending);
      pending = 'o';
      continue;
    }
    if (w == "}") {
      if (!scopes.empty()) scopes.pop_back();
      continue;
    }
    if (w == ";") {
      pending = 'o';
      continue;
    }
    if (!t[i].Word) continue;
    if (w == "namespace" || (w == "extern" && i + 1 < t.size() && t[i + 1].Text == "{")) {
      pending = 'n';
      continue;
    }
    if (!atNamespaceScope()) continue;
    if (w == "template" && i + 1 < t.size() && t[i + 1].Text == "<") {
      i = SkipGroup(t, i + 1) - 1;
      continue;
    }
    if (w == "struct" || w == "class" || w == "union" || w == "enum") {
      std::size_t k = i + 1;
      if (w == "enum" && k < t.size() && (t[k].Text == "class" || t[k].Text == "struct")) ++k;
      k = SkipAttributes(t, k);
      if (k >= t.size() || !t[k].Word) continue;
      const std::string name = t[k].Text;
      std::size_t m = k + 1;
      if (m < t.size() && t[m].Text == "final") ++m;
      if (m >= t.size() || (t[m].Text != "{" && t[m].Text != ":")) {
        i = k;
        continue;  // a forward declaration, an elaborated type or a variable
      }
      // The definition runs to the closing brace of its body.
      std::size_t open = m;
      while (open < t.size() && t[open].Text != "{" && t[open].Text != ";") ++open;
      if (open >= t.size() || t[open].Text == ";") {
        i = open;
        continue;  // an opaque enum declaration
      }
      const std::size_t end = SkipGroup(t, open);
      TDeclaration d{name, {}};
      collect(m, end, d);
      found.push_back(d);
      i = end - 1;
      continue;
    }
    if (w == "using" && i + 2 < t.size() && t[i + 1].Word && t[i + 1].Text != "namespace") {
      std::size_t k = SkipAttributes(t, i + 2);
      if (k < t.size() && t[k].Text == "=") {
        std::size_t end = k;
        while (end < t.size() && t[end].Text != ";") ++end;
        TDeclaration d{t[i + 1].Text, {}};
        collect(k, end, d);
        found.push_back(d);
        i = end;
      }
      continue;
    }
    if (w == "typedef") {
      std::size_t end = i + 1;
      while (end < t.size() && t[end].Text != ";") {
        if (t[end].Text == "{" || t[end].Text == "(" || t[end].Text == "<")
          end = SkipGroup(t, end);
        else
          ++end;
      }
      // The name: after "(*" in a function pointer, else the last word.
      std::string name;
      for (std::size_t k = i + 1; k + 2 < end; ++k)
        if (t[k].Text == "(" && t[k + 1].Text == "*" && t[k + 2].Word) name = t[k + 2].Text;
      if (name.empty()) {
        for (std::size_t k = i + 1; k < end; ++k)
          if (t[k].Word) name = t[k].Text;
      }
      if (!name.empty()) {
        TDeclaration d{name, {}};
        collect(i + 1, end, d);
        d.Uses.erase(name);
        found.push_back(d);
      }
      i = end;
      continue;
    }
  }
  return found;
}

std::set<std::string> Words(const std::string& code) {
  std::set<std::string> words;
  for (const TToken& tok : Tokens(code))
    if (tok.Word) words.insert(tok.Text);
  return words;
}

// ---- the rules -------------------------------------------------------------------------------

// Types of types/ that one folder alone uses, with why they stay there (a header name stands for
// every type it declares).
const std::set<std::string> kExceptions = {
    // The array vocabulary of every layer: one table of aliases, each element type in every rank.
    "dynamic_arrays.h",
    // The stream machinery: archives, section readers, field tables and the versioned writer,
    // whose helper types serve the shared readers and writers of every component's sections.
    "project_archive.h",
    "project_section_reader.h",
    "record_fields.h",
    "versioned_writer.h",
    // Test support of the shared band-pass fields, which the program's tests use too, and of the
    // record streams and their test values, which the stream tests of every folder use.
    "band_pass_fields_test_support.h",
    "record_stream_tests.h",
    "old_file_test_support.h",
    "record_test_values.h",
    // The stored mode codes of the analysis records, kept in one table of codes.
    "mode_codes.h",
    // What the project stream's detection of a project file returns; the program reads it too.
    "TProjectType",
    // The mail service that the program implements and acquisition calls.
    "TEMailSender",
    "TNoEMailSender",
    // The refusal that the shared input ranges give (input_ranges.h, used by presentation too).
    "TInputRefusal",
    // The scope in which every file writer refuses links: the writers of types/ consult it, the
    // post-analysis runner opens it around a step's outputs.
    "TRegularFilesOnly",
    // What belongs to that scope: the folder a step's writers hold open, the carrier that hands
    // the scope to a thread working for the step, and the stages at which tests swap a folder.
    "TOpenedFolder",
    "TWriterScopeCarrier",
    "TAtomicWriterStage",
    // The rule behind ReturnFreeHeapPagesWhenDue (heap_floor.h), which the post-analysis runner
    // calls after each file; its own tests drive it with figures of their own.
    "THeapTrimRule",
};

bool InTypes(const std::string& rel) { return rel.rfind("types/", 0) == 0; }

int TypesOwners(const fs::path& root, const std::vector<TSource>& sources) {
  const std::set<std::string> tests = TestCode(root, sources);
  const auto IsTestFile = [&](const std::string& rel) { return tests.count(rel) > 0; };
  std::vector<std::string> failures;
  struct TType {
    std::string Header;  // relative to src
    std::set<std::string> Uses;
    std::set<std::string> Users;
  };
  std::map<std::string, TType> types;
  for (const TSource& s : sources) {
    if (!InTypes(s.Rel) || fs::path(s.Rel).extension() != ".h") continue;
    for (TDeclaration& d : Declarations(s.Code)) {
      auto [it, added] = types.try_emplace(d.Name);
      if (added) it->second.Header = s.Rel;
      it->second.Uses.insert(d.Uses.begin(), d.Uses.end());
    }
  }
  for (const TSource& s : sources) {
    if (InTypes(s.Rel)) {
      // types/ includes nothing of the tree above it.
      for (const TInclude& inc : s.Includes) {
        const std::string target = Resolve(root, s, inc);
        if (target.empty() || InTypes(target)) continue;
        if (IsTestFile(s.Rel) && target.rfind("testing/", 0) == 0) continue;
        failures.push_back("src/" + s.Rel + " includes " + inc.Path + ", which is not in types/");
      }
      continue;
    }
    const std::string folder = OwnerFolder(s.Rel);
    if (folder.empty() || folder == "app" || folder == "testing" || IsTestFile(s.Rel)) continue;
    for (const std::string& w : Words(s.Code)) {
      auto it = types.find(w);
      if (it != types.end()) it->second.Users.insert(folder);
    }
    if (fs::path(s.Rel).extension() == ".h") {
      for (const TDeclaration& d : Declarations(s.Code)) {
        auto it = types.find(d.Name);
        if (it != types.end())
          failures.push_back(d.Name + " is declared in src/" + it->second.Header + " and in src/" +
                             s.Rel);
      }
    }
  }
  const auto isException = [&](const std::string& name, const TType& type) {
    return kExceptions.count(name) > 0 ||
           kExceptions.count(fs::path(type.Header).filename().string()) > 0;
  };
  // Users of a type of types/ use the types its definition names. The stated exceptions pass
  // nothing on: the stream machinery names every stored type without sharing it.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto& [name, type] : types) {
      if (isException(name, type)) continue;
      for (const std::string& used : type.Uses) {
        auto it = types.find(used);
        if (used == name || it == types.end()) continue;
        for (const std::string& folder : type.Users)
          changed |= it->second.Users.insert(folder).second;
      }
    }
  }
  for (const auto& [name, type] : types) {
    if (isException(name, type)) continue;
    if (type.Users.size() >= 2) continue;
    const std::string who =
        type.Users.empty() ? "no folder outside it" : "src/" + *type.Users.begin() + " alone";
    failures.push_back(name + " (src/" + type.Header + ") is used by " + who +
                       ": it belongs to its owner");
  }
  if (!failures.empty()) {
    std::cerr << "types/ holds what is not shared:\n";
    for (const auto& f : failures) std::cerr << "  " << f << "\n";
    return 1;
  }
  std::cout << "Each of the " << types.size()
            << " types of types/ is shared or a stated exception\n";
  return 0;
}

// The shared layers below the components, in their order: each may include its own and those
// before it. Core code first, then the windows (forms/, reports/, charts/, report/).
const std::vector<std::string> kSharedLayers = {"types", "numeric",      "datafiles",
                                                "ui",    "presentation", "analysis/shared"};
const std::vector<std::string> kLayerOrder = {
    "types",          "numeric",         "datafiles",   "presentation", "ui",
    "analysis/shared", "ui/forms",       "datafiles/forms", "analysis/shared/forms"};

// True for a file of a folder's windows: under forms/, reports/, charts/ or report/ inside it.
bool IsWindowCode(const std::string& rel) {
  const std::string folder = OwnerFolder(rel);
  const std::string inside = rel.substr(std::min(rel.size(), folder.size() + 1));
  for (const char* part : {"forms/", "reports/", "charts/", "report/"}) {
    const std::string p = part;
    if (inside.rfind(p, 0) == 0 || inside.find("/" + p) != std::string::npos) return true;
  }
  return false;
}

// The place of a shared layer's file in kLayerOrder (-1 for a file of no shared layer).
int LayerRank(const std::string& rel) {
  const std::string folder = OwnerFolder(rel);
  const std::string layer = IsWindowCode(rel) ? folder + "/forms" : folder;
  const auto it = std::find(kLayerOrder.begin(), kLayerOrder.end(), layer);
  return it == kLayerOrder.end() ? -1 : static_cast<int>(it - kLayerOrder.begin());
}

// The component folders of the tree: every folder of src/ but the shared layers, the program and
// the test support, and every folder of analysis/ but analysis/shared.
std::vector<std::string> ComponentFolders(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(root)) {
    if (!e.is_directory()) continue;
    const std::string name = e.path().filename().string();
    if (name == "app" || name == "testing") continue;
    if (name == "analysis") {
      for (const auto& a : fs::directory_iterator(e.path()))
        if (a.is_directory() && a.path().filename() != "shared")
          found.push_back("analysis/" + a.path().filename().string());
      continue;
    }
    if (std::find(kSharedLayers.begin(), kSharedLayers.end(), name) == kSharedLayers.end())
      found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

int ComponentIncludes(const fs::path& root, const std::vector<TSource>& sources) {
  const auto isOne = [](const std::vector<std::string>& list, const std::string& f) {
    return std::find(list.begin(), list.end(), f) != list.end();
  };
  const std::vector<std::string> components = ComponentFolders(root);
  const std::set<std::string> tests = TestCode(root, sources);
  std::vector<std::string> failures;
  for (const TSource& s : sources) {
    const std::string folder = OwnerFolder(s.Rel);
    const bool component = isOne(components, folder);
    if (!component && !isOne(kSharedLayers, folder)) continue;
    const bool test = tests.count(s.Rel) > 0;
    const bool core = !IsWindowCode(s.Rel);
    for (const TInclude& inc : s.Includes) {
      const std::string target = Resolve(root, s, inc);
      if (target.empty()) continue;
      const std::string to = OwnerFolder(target);
      const std::string shown = "src/" + s.Rel + " includes " +
                                (inc.Angled ? "<" + inc.Path + ">" : "\"" + inc.Path + "\"") +
                                " (src/" + target + ")";
      if (to == "testing") {
        if (!test) failures.push_back(shown + ": only tests include the test support");
        continue;
      }
      if (core && IsWindowCode(target) && !test) {
        failures.push_back(shown + ": core code includes window code");
        continue;
      }
      if (to == folder) continue;
      if (to == "app" || isOne(components, to)) {
        failures.push_back(shown + (component ? "" : ", from a shared layer"));
        continue;
      }
      if (!component && LayerRank(target) > LayerRank(s.Rel))
        failures.push_back(shown + ", a shared layer above its own");
    }
  }
  if (!failures.empty()) {
    std::cerr << "A folder includes a component, the program or a layer above it:\n";
    for (const auto& f : failures) std::cerr << "  " << f << "\n";
    return 1;
  }
  std::cout << "No component includes another component's folder (" << components.size()
            << " components) or the program; no shared layer includes a component, the program or "
               "a layer above it; no core code includes window code\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: house_check types-owners|component-includes <src folder>\n";
    return 2;
  }
  const std::string mode = argv[1];
  const fs::path root = fs::absolute(argv[2]);
  if (!fs::is_directory(root)) {
    std::cerr << "house_check: " << root.string() << " is not a folder\n";
    return 2;
  }
  const std::vector<TSource> sources = ReadTree(root);
  if (mode == "types-owners") return TypesOwners(root, sources);
  if (mode == "component-includes") return ComponentIncludes(root, sources);
  std::cerr << "house_check: unknown check " << mode << "\n";
  return 2;
}
