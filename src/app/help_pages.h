#pragma once
// Where the help of each component lives: the page beside the contents page (index.html) that
// describes it, and the name its page carries as title.
#include <string>

#include "app/component_table.h"

// The file name of the component's help page, e.g. "timeseries.html".
const char* ComponentHelpPage(TComponentKind Kind);
// The component's name as its window caption and its help page title show it
// (the caption prefix without its " - ").
std::string ComponentHelpTitle(TComponentKind Kind);
