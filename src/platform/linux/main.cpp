// dt510 on Linux: the measurement run on the software PC whose serial ports are host ttys.
// Arguments are ignored.
#include "platform/linux/machine.h"
#include "report/program_end.h"
#include "report/report.h"

int main() {
  linux_pc::MachineStartup();
  ProgramStartup();
  MeasurementRun();
}
