/*
 * Picks file names that do not overwrite stored data. A name counts as used when the folder holds
 * a file of its set, and TSeriesFileNames also refuses names its own series took recently. Take
 * first drops expired names, then searches as Peek does and records the result in both the set and
 * the time-ordered queue. The retention time is one atomic value shared by every series.
 */
#include "acquisition/unique_file_name.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::atomic<std::chrono::steady_clock::rep> namesKept{
    std::chrono::duration_cast<std::chrono::steady_clock::duration>(TSeriesFileNames::kKept)
        .count()};

bool PathExists(const fs::path& p) {
  // The status is that of a link itself, so a link whose target is gone still occupies its name.
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

std::string FirstFree(const std::string& Path,
                      const std::function<bool(const std::string&)>& Taken) {
  if (!Taken(Path)) return Path;
  const fs::path p(Path);
  const std::string stem = (p.parent_path() / p.stem()).string();
  const std::string ext = p.extension().string();
  for (int k = 2;; ++k) {
    const std::string candidate = stem + "_" + std::to_string(k) + ext;
    if (!Taken(candidate)) return candidate;
  }
}

}  // namespace

bool DataSetNameInUse(const std::string& Path) {
  const fs::path p(Path);
  if (PathExists(p)) return true;
  fs::path archive = p;
  if (PathExists(archive.replace_extension(".zip"))) return true;
  // A KVX header "x.KVX" has the channel files "x.K01", ...
  const std::string ext = p.extension().string();
  // The length test comes first, so the indexing stays within the extension. The channel name
  // below reuses the header's own K or k, which matters where file names are case-sensitive.
  if (ext.size() == 4 && (ext[1] == 'K' || ext[1] == 'k') && (ext[2] == 'V' || ext[2] == 'v') &&
      (ext[3] == 'X' || ext[3] == 'x')) {
    fs::path channel = p;
    if (PathExists(channel.replace_extension(std::string(".") + ext[1] + "01"))) return true;
  }
  return false;
}

std::string NextDataSetName(const std::string& Path) {
  const fs::path p(Path);
  std::string stem = p.stem().string();
  const std::string ext = p.extension().string();
  // "<stem>_<k>" with k from 2 on goes on with k + 1.
  int k = 1;
  const std::size_t under = stem.find_last_of('_');
  // At most eight digits pass, so std::stoi cannot overflow an int. "run_4" goes on with "run_5",
  // while "run_1" keeps its suffix and gives "run_1_2".
  if (under != std::string::npos && under + 1 < stem.size() && stem.size() - under <= 9 &&
      stem.find_first_not_of("0123456789", under + 1) == std::string::npos) {
    const int n = std::stoi(stem.substr(under + 1));
    if (n >= 2) {
      k = n;
      stem.erase(under);
    }
  }
  const fs::path folder = p.parent_path();
  for (++k;; ++k) {
    const std::string candidate = (folder / (stem + "_" + std::to_string(k) + ext)).string();
    if (!DataSetNameInUse(candidate)) return candidate;
  }
}

std::string TSeriesFileNames::Peek(const std::string& Path) const {
  return FirstFree(Path, [this](const std::string& name) {
    return taken_.count(name) != 0 || DataSetNameInUse(name);
  });
}

std::string TSeriesFileNames::Take(const std::string& Path) {
  Forget();
  std::string name = Peek(Path);
  taken_.insert(name);
  // Peek returned a name not in taken_, so each set entry has exactly one queue entry and Forget
  // can erase by name.
  order_.emplace_back(std::chrono::steady_clock::now(), name);
  return name;
}

void TSeriesFileNames::Forget() {
  const auto limit = std::chrono::steady_clock::now() -
                     std::chrono::steady_clock::duration(namesKept.load(std::memory_order_relaxed));
  // Entries are appended in steady clock order, so the first one young enough ends the search.
  while (!order_.empty() && order_.front().first < limit) {
    taken_.erase(order_.front().second);
    order_.pop_front();
  }
}

void TSeriesFileNames::SetKeptTime(std::chrono::steady_clock::duration Kept) {
  namesKept.store(Kept.count(), std::memory_order_relaxed);
}
