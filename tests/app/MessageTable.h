// Every constant of app/Messages.h, by name and text (MessageTable.cpp is written by CMake from
// the header).
#pragma once

#include <vector>

namespace kestrin::test {

struct MessageEntry {
    const char* Name;
    const char* Text;
};

const std::vector<MessageEntry>& MessageTable();

} // namespace kestrin::test
