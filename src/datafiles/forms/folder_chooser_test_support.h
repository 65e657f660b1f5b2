#pragma once
// The folder search of the file lists in tests: the folder chooser answered as a user answers it,
// and a folder tree deeper than the search goes.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>

#include "datafiles/forms/form_add_file.h"

namespace marelog::testing {

// Answers the folder chooser: shows it, selects Folder, sets its two boxes and clicks OK.
inline void AnswerFolderChooser(TFormAddDirectory* Chooser, const std::string& Folder,
                                bool Recursive, bool Compressed) {
  Chooser->FormShow();
  ASSERT_TRUE(Chooser->ShellTreeView->SelectFolder(Folder));
  Chooser->CheckBoxRecursive->setChecked(Recursive);
  Chooser->CheckBoxSearchCompressedFiles->setChecked(Compressed);
  QTest::mouseClick(Chooser->ButtonOK, Qt::LeftButton);
}

// A chain of folders Top/d/d/... 66 levels deep, two more than the search enters.
struct TTooDeepFolders {
  std::filesystem::path Deepest;     // level 66
  std::filesystem::path NotEntered;  // level 65, the first one the search does not enter
  // The message that names it.
  std::string Text() const {
    return "The search goes 64 folder levels deep and did not enter " + NotEntered.string() +
           "; files below them were not searched";
  }
};

inline TTooDeepFolders MakeTooDeepFolders(const std::filesystem::path& Top) {
  TTooDeepFolders folders;
  folders.Deepest = Top;
  for (int level = 1; level <= 66; ++level) {
    folders.Deepest /= "d";
    if (level == 65) folders.NotEntered = folders.Deepest;
  }
  std::filesystem::create_directories(folders.Deepest);
  return folders;
}

}  // namespace marelog::testing
