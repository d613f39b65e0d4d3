// One whole measurement run on the simulated PC per input; the input decides what COM1's
// line delivers and when. Any difference from the oracle, a run that does not end with
// status 0, or a port left claimed is a finding.
#include "checked_run.h"
#include "finding.h"
#include "input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const soak::Outcome outcome = soak::CheckedRun(fuzz::DecodeInput(data, size));
  if (!outcome.ok) fuzz::Finding(outcome.failure);
  return 0;
}
