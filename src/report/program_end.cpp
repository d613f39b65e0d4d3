/*
 * Releases the port before ending the process, since nothing can run after EndProcess.
 */
#include "report/program_end.h"

#include "common/console_line.h"
#include "comport/comport.h"
#include "modbus/registers.h"
#include "platform/platform.h"

void EndProgram(uint8_t status) {
  ComRelease();
  EndProcess(status);
}

void ProgramStartup() {
  ComStartup();
  RegistersStartup();
  ConsoleStartup();
}
