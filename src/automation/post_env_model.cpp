/*
 * Works out what a script's first line or an env command would start, following the rules of GNU
 * env without running it. ParseShebang separates the interpreter from its argument, and
 * IsSystemEnv tells whether an opened file is the system's env. Both TakeApart entry points then
 * read env's words into a TPostEnvStart, using SplitAsEnv for -S text. ApplyPostEnvStart turns
 * that result into the new environment, and FindAsEnvWould looks a program name up in a search
 * path. The parsers return an empty string on success and otherwise the reason for refusing, in
 * which case their output may be partly filled.
 */
#include "automation/post_env_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace post_env {

using post_programs_detail::IsExecutableFile;
using post_programs_detail::kShebangBytes;
using post_programs_detail::OpenAndHash;
using post_programs_detail::THashedFile;

// Reads the line as the Linux kernel does: everything after the interpreter is one argument, so
// "#!/usr/bin/env -S python3 -u" gives the name /usr/bin/env and the argument "-S python3 -u". The
// first two characters are skipped unchecked, so the caller must know that they are "#!".
TShebang ParseShebang(std::string Head) {
  // Padding or cutting to a fixed size lets the code below index up to last without further
  // checks, and makes a short file end in zeros.
  Head.resize(kShebangBytes, '\0');
  constexpr std::size_t none = std::string::npos, last = kShebangBytes - 1;
  const auto blank = [&](std::size_t i) { return Head[i] == ' ' || Head[i] == '\t'; };
  const auto nonBlank = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i <= to; ++i)
      if (!blank(i)) return i;
    return none;
  };
  const auto terminator = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i <= to; ++i)
      if (blank(i) || Head[i] == '\0') return i;
    return none;
  };
  TShebang line;
  std::size_t end = Head.find('\n');
  // Without a line break the line may go on beyond the buffer. It is accepted only if a blank or
  // zero follows the name, which proves that the name itself was not cut; the argument may be.
  if (end == none) {
    const std::size_t first = nonBlank(2, last);
    if (first == none || terminator(first, last) == none) return line;
    end = last;
  }
  while (blank(end - 1)) --end;
  const std::size_t name = nonBlank(2, end);
  // A line of blanks gives none, because trimming moved end back to 2. A line break right after
  // "#!" gives a name position equal to end.
  if (name == none || name == end) return line;
  const std::size_t sep = terminator(name, end);
  std::size_t arg = none;
  // A zero ends the whole line, so an argument is looked for only after a blank. When trailing
  // blanks were trimmed, sep is end itself and no argument is found.
  if (sep != none && Head[sep] != '\0') arg = nonBlank(sep, end);
  line.Name = Head.substr(name, (arg != none || sep != none ? sep : end) - name);
  // The name is empty when the first character that is not blank is a zero, as in a file holding
  // nothing after "#!".
  line.Valid = !line.Name.empty();
  if (arg != none) {
    // The argument keeps its inner blanks but ends at a zero byte, as a C string would.
    const std::size_t stop = std::min(end, Head.find('\0', arg));
    line.Argument = Head.substr(arg, stop - arg);
  }
  return line;
}

// The equals sign must follow the name directly, so PATH does not match "PATHX=1". The size test
// comes first because it keeps the index of that sign inside the entry.
bool NamesVariable(std::string_view Entry, std::string_view Name) {
  return Entry.size() > Name.size() && Entry.substr(0, Name.size()) == Name &&
         Entry[Name.size()] == '=';
}

// The first matching entry wins. A variable set to nothing gives an empty string, which callers
// can tell from nullopt for one that is not set.
std::optional<std::string> VariableOf(const std::vector<std::string>& Environment,
                                      std::string_view Name) {
  for (const auto& e : Environment)
    if (NamesVariable(e, Name)) return e.substr(Name.size() + 1);
  return std::nullopt;
}

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
  return entries;
}

// An empty folder in a search path means the current directory, so the bare name is used; adding
// the slash would look in the root folder.
std::string ExecPathCandidate(const std::string& Folder, const std::string& Name) {
  return Folder.empty() ? Name : Folder + "/" + Name;
}

std::vector<std::string> PathFolders(const std::string& Path) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  // The comparison includes the end of the text so that empty parts count: "a::b" gives a, an
  // empty folder and b, "a:" ends with an empty folder, and an empty path gives one empty folder.
  while (start <= Path.size()) {
    std::size_t end = Path.find(':', start);
    if (end == std::string::npos) end = Path.size();
    folders.push_back(Path.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

// A name with a slash is returned as it is, without a check that it exists. Other names give the
// first executable match, or an empty string if there is none. An unset Path falls back to
// kDefaultExecPath, while an empty one means the current directory.
std::string FindAsEnvWould(const std::string& Name, const std::optional<std::string>& Path) {
  if (Name.empty()) return {};
  if (Name.find('/') != std::string::npos) return Name;
  for (const auto& folder : PathFolders(Path.value_or(kDefaultExecPath))) {
    std::string candidate = ExecPathCandidate(folder, Name);
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

bool IsSystemEnv(const THashedFile& File) {
  for (const char* env : {"/usr/bin/env", "/bin/env"}) {
    struct stat st {};
    if (::stat(env, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The same device and inode mean the same file, whichever link it was reached by. Otherwise a
    // copy is recognized by its content, and the size is compared first to avoid hashing files
    // that cannot match.
    if (st.st_dev == File.Device && st.st_ino == File.Inode) return true;
    if (st.st_size != File.Size) continue;
    const THashedFile reference = OpenAndHash(env);
    // Only the hash is needed, so the descriptor is closed before the comparison can leave the
    // function.
    if (reference.Fd >= 0) close(reference.Fd);
    // Without the test for an empty hash, two files that both lack one would count as equal.
    if (!reference.ContentSha256.empty() && reference.ContentSha256 == File.ContentSha256)
      return true;
  }
  return false;
}

// Splits the text of env's -S option into words. In the outer switch, break means that c is an
// ordinary character to append below, while continue means that the case has already moved i.
// Quotes join with their surroundings, so a"b c"d gives the single word "ab cd".
std::string SplitAsEnv(const std::string& Text, const std::vector<std::string>& Environment,
                       std::vector<std::string>& Words) {
  bool single = false, dbl = false, separated = true;
  // A word is opened only after a separator. Quotes call this too, so an empty pair of quotes
  // still yields an empty word.
  const auto startWord = [&] {
    if (separated) Words.emplace_back();
    separated = false;
  };
  std::size_t i = 0;
  while (i < Text.size()) {
    char c = Text[i];
    switch (c) {
      case '\'':
        if (dbl) break;
        single = !single;
        startWord();
        ++i;
        continue;
      case '"':
        if (single) break;
        dbl = !dbl;
        startWord();
        ++i;
        continue;
      case ' ':
      case '\t':
      case '\n':
      case '\v':
      case '\f':
      case '\r':
        if (single || dbl) break;
        separated = true;
        // When only blanks remain the search returns npos, which min turns into the end of the
        // text.
        i = std::min(Text.size(), Text.find_first_not_of(" \t\n\v\f\r", i));
        continue;
      case '#':
        // A # inside a word is an ordinary character, so a#b stays whole.
        if (!separated) break;
        i = Text.size();  // a comment to the end of the text
        continue;
      case '\\': {
        const char next = i + 1 < Text.size() ? Text[i + 1] : '\0';
        // Single quotes know only the escapes for a backslash and a single quote. Before another
        // character the backslash is kept and that character is read on its own next.
        if (single && next != '\\' && next != '\'') break;
        ++i;
        switch (next) {
          case '"':
          case '#':
          case '$':
          case '\'':
          case '\\':
            c = next;
            break;
          // Outside quotes this escape separates words like a blank; inside double quotes it
          // stands for a space within the word.
          case '_':
            if (!dbl) {
              ++i;
              separated = true;
              continue;
            }
            c = ' ';
            break;
          case 'c':
            if (dbl) return "'\\c' must not appear in double-quoted -S string";
            // Outside double quotes, \c drops the rest of the text, and the words found so far
            // stand.
            i = Text.size();
            continue;
          case 'f':
            c = '\f';
            break;
          case 'n':
            c = '\n';
            break;
          case 'r':
            c = '\r';
            break;
          case 't':
            c = '\t';
            break;
          case 'v':
            c = '\v';
            break;
          case '\0':
            return "invalid backslash at end of string in -S";
          default:
            return std::string("invalid sequence '\\") + next + "' in -S";
        }
        break;
      }
      case '$': {
        if (single) break;
        const auto alpha = [](char ch) {
          return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
        };
        const auto alnum = [&](char ch) { return alpha(ch) || (ch >= '0' && ch <= '9'); };
        // The name starts two characters after the dollar sign. If end stays there, the brace is
        // missing or the name is empty or starts wrongly. For ${HOME}/x at 0, end becomes 6, the
        // name is the four characters from 2, and reading goes on at 7.
        std::size_t end = i + 2;
        if (i + 2 < Text.size() && Text[i + 1] == '{' && alpha(Text[i + 2]))
          while (end < Text.size() && alnum(Text[end])) ++end;
        if (end == i + 2 || end >= Text.size() || Text[end] != '}')
          return "only ${VARNAME} expansion is supported, error at: " + Text.substr(i);
        // The value is appended without being split again, so its blanks stay inside the word. An
        // unset variable does not even open a word, while one set to nothing does.
        if (const auto value = VariableOf(Environment, Text.substr(i + 2, end - i - 2))) {
          startWord();
          Words.back() += *value;
        }
        i = end + 1;
        continue;
      }
      default:
        break;
    }
    startWord();
    Words.back() += c;
    ++i;
  }
  if (single || dbl) return "no terminating quote in -S string";
  return {};
}

namespace {

// The options of GNU env; Argument: 0 none, 1 required, 2 optional (only as "--name=value").
// Those not taken apart here (Modelled false) refuse the line: they change what runs, or where,
// or what env does instead, and env is not started.
struct TEnvOption {
  const char* Long;
  // 0 means that there is no short form, which is not the same as the character '0' that --null
  // uses.
  char Short;
  int Argument;
  bool Modelled;
};
constexpr TEnvOption kEnvOptions[] = {
    {"argv0", 'a', 1, false},       {"ignore-environment", 'i', 0, true},
    {"null", '0', 0, false},        {"unset", 'u', 1, true},
    {"chdir", 'C', 1, true},        {"split-string", 'S', 1, true},
    {"block-signal", 0, 2, false},  {"default-signal", 0, 2, false},
    {"ignore-signal", 0, 2, false}, {"list-signal-handling", 0, 0, false},
    {"debug", 'v', 0, false},       {"help", 0, 0, false},
    {"version", 0, 0, false},
};

// Env's words taken apart; TakesChdir: -C is taken (for env started as a step), else it refuses.
std::string TakeApart(std::vector<std::string> Words, const std::vector<std::string>& Environment,
                      TPostEnvStart& Start, bool TakesChdir) {
  std::vector<std::string> words = std::move(Words);
  constexpr const char* noProgram = "it gives env no program to start";
  const auto notTaken = [](const std::string& Option) {
    return "env's option " + Option + " is not taken apart here";
  };
  // Index of the next unread word. It must already be past an option and its value when apply
  // runs, because -S keeps the words from here on.
  std::size_t at = 0;
  // Applies one option; the reason when it refuses the line.
  const auto apply = [&](const TEnvOption& o, const std::string& Shown,
                         const std::string& Value) -> std::string {
    if (!o.Modelled || (o.Short == 'C' && !TakesChdir)) return notTaken(Shown);
    if (o.Short == 'i') {
      Start.IgnoreEnvironment = true;
    } else if (o.Short == 'C') {
      // A repeated -C replaces the earlier folder.
      Start.Chdir = Value;
    } else if (o.Short == 'u') {
      if (Value.empty() || Value.find('=') != std::string::npos)
        return "cannot unset '" + Value + "': Invalid argument";
      Start.Unset.push_back(Value);
    } else {
      // The split words take the place of the option, in front of the unread ones, and reading
      // restarts so that options among them count. With -S, "python3 -u" and x.py, at is 2 and the
      // list becomes python3, -u, x.py.
      std::vector<std::string> split;
      if (std::string why = SplitAsEnv(Value, Environment, split); !why.empty()) return why;
      split.insert(split.end(), words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
      words = std::move(split);
      at = 0;
    }
    return {};
  };
  while (at < words.size()) {
    // This must be a copy: apply can replace the whole list while w is still in use.
    const std::string w = words[at];
    if (w == "--") {
      ++at;
      break;
    }
    // A lone "-" stops the options here and is handled after the loop.
    if (w.size() < 2 || w[0] != '-') break;
    ++at;
    if (w[1] == '-') {
      const std::size_t eq = w.find('=');
      const std::string name = w.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const TEnvOption* option = nullptr;
      int matches = 0;
      // Long names may be shortened while they stay unique: --sp means split-string, but --ig fits
      // both ignore-environment and ignore-signal and is refused. An exact name wins at once over
      // longer ones.
      for (const auto& o : kEnvOptions) {
        const std::string_view l(o.Long);
        if (l == name) {
          option = &o;
          matches = 1;
          break;
        }
        if (l.starts_with(name)) {
          option = &o;
          ++matches;
        }
      }
      if (matches == 0) return "unrecognized option '--" + name + "'";
      if (matches > 1) return "option '--" + name + "' is ambiguous";
      const std::string shown = std::string("--") + option->Long;
      std::string value;
      if (eq != std::string::npos) {
        if (option->Argument == 0) return "option '" + shown + "' doesn't allow an argument";
        value = w.substr(eq + 1);
      } else if (option->Argument == 1) {
        if (at == words.size()) return "option '" + shown + "' requires an argument";
        value = words[at++];
      }
      if (std::string why = apply(*option, shown, value); !why.empty()) return why;
      continue;
    }
    // Short options may share a word. In -iuFOO, i is applied first, then u takes the rest, FOO,
    // as its value.
    for (std::size_t k = 1; k < w.size(); ++k) {
      const char c = w[k];
      // A first line hands env all its text as one word, so "-i python3" arrives here with a blank
      // after the i.
      if (c == ' ' || c == '\t')
        return std::string("invalid option -- '") + c +
               "' (use -S to pass options in a first line)";
      const auto* option =
          std::find_if(std::begin(kEnvOptions), std::end(kEnvOptions),
                       [&](const TEnvOption& o) { return o.Short != 0 && o.Short == c; });
      if (option == std::end(kEnvOptions)) return std::string("invalid option -- '") + c + "'";
      std::string value;
      if (option->Argument == 1) {
        if (k + 1 < w.size())
          value = w.substr(k + 1);
        else if (at < words.size())
          value = words[at++];
        else
          return std::string("option requires an argument -- '") + c + "'";
        // The rest of the word, if any, was used up as the value, so no more letters may be read
        // from it.
        k = w.size();
      }
      if (std::string why = apply(*option, std::string("-") + c, value); !why.empty()) return why;
      if (option->Short == 'S') break;  // the words are read again from the front
    }
  }
  // A lone "-" acts as -i, and is also taken right after "--".
  if (at < words.size() && words[at] == "-") {
    Start.IgnoreEnvironment = true;
    ++at;
  }
  // Leading words with an equals sign are settings; the first word without one is the program, and
  // later ones are its arguments even if they contain the sign.
  while (at < words.size() && words[at].find('=') != std::string::npos)
    Start.Assignments.push_back(words[at++]);
  if (at == words.size()) return noProgram;
  Start.Arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
  return {};
}

}  // namespace

// The argument enters as a single word, as the kernel passes it, and is split only if it asks for
// -S. Without an argument the line is refused for lack of a program.
std::string TakeApartEnvLine(const std::optional<std::string>& Argument,
                             const std::vector<std::string>& Environment, TPostEnvStart& Start) {
  std::vector<std::string> words;
  if (Argument) words.push_back(*Argument);
  return TakeApart(std::move(words), Environment, Start, false);
}

std::string TakeApartEnvArguments(std::vector<std::string> Words,
                                  const std::vector<std::string>& Environment,
                                  TPostEnvStart& Start) {
  return TakeApart(std::move(Words), Environment, Start, true);
}

// True just for the simple form, such as /usr/bin/env with python3. A leading dash would be an
// option, an equals sign a setting, and a blank would be part of the name that env looks for.
bool PlainEnvLine(const std::string& Env, const std::optional<std::string>& Argument) {
  if (Env != "/usr/bin/env" && Env != "/bin/env") return false;
  if (!Argument || Argument->empty()) return false;
  const std::string& a = *Argument;
  return a[0] != '-' && a.find_first_of(" \t=") == std::string::npos;
}

}  // namespace post_env

// Only the environment is changed; Start.Chdir and Start.Arguments are left to the caller.
void ApplyPostEnvStart(const TPostEnvStart& Start, std::vector<std::string>& Environment) {
  // As env does it: -i empties the environment, else -u removes each variable; then the
  // settings replace a variable of that name or add one.
  if (Start.IgnoreEnvironment)
    Environment.clear();
  else
    for (const auto& name : Start.Unset)
      std::erase_if(Environment,
                    [&](const std::string& e) { return post_env::NamesVariable(e, name); });
  // Settings are applied in order, so a later one for the same name wins. A=3 applied to A=1, B=2
  // gives A=3, B=2, with the position kept.
  for (const auto& a : Start.Assignments) {
    // Each setting must contain an equals sign, which TakeApart ensures; without one the length
    // would be npos and the view would run past the string.
    const std::string_view name(a.data(), a.find('='));
    const auto same =
        std::find_if(Environment.begin(), Environment.end(),
                     [&](const std::string& e) { return post_env::NamesVariable(e, name); });
    if (same != Environment.end())
      *same = a;
    else
      Environment.push_back(a);
  }
}
