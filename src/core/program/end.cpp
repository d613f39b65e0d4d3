/*
 * Ends the program, releasing the port first because EndProcess never returns.
 */
#include "core/comport/comport.h"
#include "core/seam.h"

void EndProgram(uint8_t status) {
  ComRelease();
  EndProcess(status);
}
