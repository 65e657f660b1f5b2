#pragma once
// Units in the headers of the result tables: a caption with a unit shows it in brackets after it;
// the table keeps the caption alone for its text export, its copies and its comments column.
#include <functional>
#include <string>

class TSortListView;

void ShowColumnUnits(TSortListView* View,
                     const std::function<std::string(const std::string&)>& Unit);

// The header tooltip of each column whose bare caption has a meaning (empty: none).
void ShowColumnMeanings(TSortListView* View,
                        const std::function<std::string(const std::string&)>& Meaning);
