/*
 * Resets the port driver, register image and console through their own start-up functions.
 */
#include "core/common/console_line.h"
#include "core/comport/comport.h"
#include "core/modbus/registers.h"
#include "core/seam.h"

void ProgramStartup() {
  ComStartup();
  RegistersStartup();
  ConsoleStartup();
}
