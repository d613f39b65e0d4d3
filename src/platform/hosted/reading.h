// What --check and --format need from a hosted run: the report lines, kept back with --format
// instead of written; the bytes the receive handler took from COM1 until the fixed wait was
// over, which is the reply the program reads; and, at the end of a complete run, the record,
// the reason and the status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "record/run_end.h"

namespace hosted_pc {

void ReadingStartup(const record::Options& options);

// With --format the report's lines go into the record, not to stdout.
bool ReadingKeepsReport();
void KeepReportLine(const char* bytes, uint16_t count);

// A byte the receive handler read from COM1's RBR, and the end
// of the wait, after which the program has taken its reply.
void ReplyByte(uint8_t byte);
void WaitOver();

// After a run that ended with `status`: the record, the reason and --check's status, for a
// complete run (status 0) with --check or --format; none otherwise.
std::optional<record::RunEnd> FinishReading(uint8_t status);

}  // namespace hosted_pc
