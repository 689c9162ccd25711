// A chip file's problem in English, as kestrin-cli and tolvane-sim tell it on standard error.
#pragma once

#include <string>

#include "chips/ChipFile.h"

namespace kestrin::texts {

// "FILE line N: entry refused: REASON" for a refused entry; for a file not read, why not.
std::string ChipFileProblemText(const ChipFileProblem& problem);

} // namespace kestrin::texts
