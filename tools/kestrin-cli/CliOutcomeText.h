// The wording of kestrin-cli's outcomes and refusals: the enums of the core (port failures,
// transfer results, job phases, stamp faults, production chips) in English. Nothing here writes
// but ReportUsageError; the commands decide where a text goes and what status it gives.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "CliArgs.h"
#include "bridge/PortFailure.h"
#include "chips/ChipCatalogue.h"
#include "production/ProductionRun.h"
#include "transfer/ChipJob.h"

namespace kestrin::cli {

// How addresses and bytes are written in the texts: 0x0000, 0x00.
inline constexpr int AddressDigits = 4;
inline constexpr int ByteDigits = 2;

// "kestrin-cli COMMAND: <text> (see kestrin-cli COMMAND --help)", or without a command when
// none was recognised.
void ReportUsageError(std::ostream& err, std::string_view command, const std::string& text);

// Why the kind cannot sit at the bus address: the addresses its pins allow, or that it has
// none.
std::string BusAddressRefusal(const ChipParams& chip, std::uint8_t address);
// Why a port could not be opened or configured; empty when the port gave no reason.
std::string ReasonText(const PortFailure& failure);
// Why a job stopped (on the adapter at path, where it concerns one); empty for one that ended
// Done.
std::string CauseText(const JobOutcome& outcome, const std::string& path);

// What a write's transactions are called in its summary: pages or bytes, one or more.
std::string_view TransactionsWord(WriteMode mode, std::int32_t count);
// How the failure message names each phase.
std::string_view PhaseWhat(JobPhase phase);
// What a job that stopped leaves behind.
std::string_view PhaseLeaves(const ChipJob& job, const JobOutcome& outcome);

// The range of the options that goes past the chip.
std::string RangePastChip(const CliOptions& options, const ChipParams& chip);
// Why the stamps of the options cannot be applied to the chip when written bytes are written;
// empty when they can.
std::string StampRefusal(const CliOptions& options, const ChipParams& chip, ByteRange written);
// Why the serial number does not fit the field of the options (or, none, that the numbers ran
// out).
std::string SerialUnfit(const CliOptions& options, std::optional<std::uint64_t> number);

// The numbers, ascending, in runs of the step: "1001 to 1004, 1006".
std::string NumbersText(std::vector<std::uint64_t> numbers, std::uint64_t step);
// The result line of a chip of a production run whose chips writeJob writes; colour: the OK or
// FAIL word coloured for a terminal.
std::string ResultLine(const ChipReport& chip, const ChipJob& writeJob, bool colour);

} // namespace kestrin::cli
