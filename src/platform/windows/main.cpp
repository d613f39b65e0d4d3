// dt510 on Windows: the measurement run on the hosted PC whose serial ports are Windows COM
// ports. COM1 is \\.\COM1, or the port that DT510_COM1 names.
#include "platform/hosted/program.h"
#include "platform/windows/host.h"

int main(int argc, char** argv) {
  hosted_pc::RunProgram(argc, argv, windows_host::TheHost());
}
