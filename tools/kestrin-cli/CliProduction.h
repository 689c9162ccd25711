// kestrin-cli's production session: write with stamps, a log or several ports, and batch.
// The chips go through one production run of the core; this side connects the stations before
// each round, tells each chip's result line, asks between the rounds of a batch and sums the
// batch up.
#pragma once

#include "CliSession.h"

namespace kestrin::cli {

// One round of chips (write), or (batch) round after round until the user ends it.
ExitStatus RunProduction(Session& session, bool batch);

} // namespace kestrin::cli
