// A chip job through the bridge on a link, as the window and kestrin-cli run one: the job on a
// page (RunPageJob) over a BridgeBus with the read-ahead given.
#pragma once

#include <cstdint>

#include "bridge/BridgeBus.h"
#include "transfer/DocumentTransfer.h"

namespace kestrin::testing {

inline JobOutcome RunLinkJob(BridgeLink& link, const ChipParams& chip, PageText& page,
                             const ChipJob& job, std::int32_t readAhead = StrictReadAhead,
                             const JobEvents& events = {}) {
    BridgeBus bus(link, readAhead);
    return RunPageJob(bus, chip, page, job, events);
}

} // namespace kestrin::testing
