#pragma once
// The name under which a data file is stored without overwriting another.
#include <chrono>
#include <deque>
#include <set>
#include <string>
#include <utility>

// Whether a file of Path's data set is in the folder: the data file itself, its zip archive
// ("<stem>.zip", which replaces the data files once they are packed) or, for a KVX header, its
// first channel file.
bool DataSetNameInUse(const std::string& Path);

// The name after Path in its sequence ("<stem>" -> "<stem>_2" -> "<stem>_3" ..., in the same
// folder) whose set is not in the folder: where another series took Path between the check of
// its name and the making of its files.
std::string NextDataSetName(const std::string& Path);

// The names the files of a series took (continuous mode never overwrites a file): a name is the
// path itself when no file of its set is in the folder, else the first free of "<stem>_2<ext>",
// "<stem>_3<ext>", ... in the same folder; a later file never takes one of them again, even when
// the earlier file is no longer in the folder (the clock went back, a file was moved away). Names
// are kept for two hours after they were taken (the clock changes by an hour at most) so that a
// series without end keeps a bounded list; the folder check covers the older ones.
class TSeriesFileNames {
 public:
  // The name Take would give now, without taking it.
  std::string Peek(const std::string& Path) const;
  // Path, or the first of "<stem>_2<ext>", ... that no earlier file of the series took and whose
  // set is not in the folder; it is taken.
  std::string Take(const std::string& Path);

  static constexpr std::chrono::hours kKept{2};
  // How long the names of every series are kept from now on: kKept unless set (a benchmark that
  // runs a series faster than real time keeps them for as much of the series' time).
  static void SetKeptTime(std::chrono::steady_clock::duration Kept);

 private:
  void Forget();
  std::set<std::string> taken_;
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> order_;
};
