// The time the rest of a transfer will take at the rate so far, for the progress displays of
// the window and kestrin-cli.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/Clock.h"

namespace kestrin {

// Whole seconds, rounded, that total - done bytes take at done bytes in elapsed; none before a
// byte is done or any time has passed.
[[nodiscard]] std::optional<std::int64_t> SecondsLeft(std::int32_t done, std::int32_t total,
                                                      Clock::Duration elapsed);

// Seconds as minutes and seconds: "0:21", "12:05", "75:00".
[[nodiscard]] std::string MinutesSeconds(std::int64_t seconds);

} // namespace kestrin
