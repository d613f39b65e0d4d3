// dt510 on Linux: the measurement run on the hosted PC whose serial ports are host ttys.
#include "linux_io/write_signals.h"
#include "platform/hosted/program.h"
#include "platform/linux/host.h"
#include "platform/linux/standard_streams.h"

int main(int argc, char** argv) {
  linux_io::IgnoreWriteSignals();
  linux_host::ReopenClosedStandardStreams();
  hosted_pc::RunProgram(argc, argv, linux_host::TheHost());
}
