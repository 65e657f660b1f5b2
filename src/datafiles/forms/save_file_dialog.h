#pragma once
// The save dialogs of the analysis windows: a name chosen without an extension gets the dialog's
// default extension, either a fixed one ("txt" for text files) or the extension of the filter the
// user chose (pictures).
#include <cstddef>
#include <string>

class QWidget;

// What a save dialog is asked for: caption, the folder it opens in, the filter
// ("Text Document|*.txt|All Files|*.*") and the default extension; an empty default extension
// means the extension of the chosen filter's first pattern.
struct TSaveFileRequest {
  std::string Caption, Folder, Filter, DefaultExt;
};
// The name the user confirmed ("" when cancelled) and the 0-based index of the filter it was
// chosen under.
struct TSaveFileChoice {
  std::string FileName;
  std::size_t FilterIndex = 0;
};

// The extension of the first pattern of filter entry Index ("Bitmap *.bmp|*.bmp" gives "bmp");
// "" for a pattern with a wildcard extension ("*.*") and for an index beyond the filter.
std::string FilterExtension(const std::string& Filter, std::size_t Index);
// The name as it is written: with "." + Extension when it has no extension of its own.
std::string NameWithDefaultExtension(const std::string& FileName, const std::string& Extension);
// The extension a confirmed choice gets under the request's rule.
std::string ChosenSaveExtension(const TSaveFileRequest& Request, const TSaveFileChoice& Choice);

// A modal save dialog that asks before overwriting the file with its final name (the default
// extension follows the filter the user picks when the request names none).
TSaveFileChoice ChooseSaveFileWithFilterIndex(QWidget* Parent, const TSaveFileRequest& Request);
