// dt510 on Linux: the measurement run on the software PC whose serial ports are host ttys.
// Arguments are ignored.
#include "core/seam.h"
#include "platform/linux/machine.h"

int main() {
  linux_pc::MachineStartup();
  ProgramStartup();
  MeasurementRun();
}
