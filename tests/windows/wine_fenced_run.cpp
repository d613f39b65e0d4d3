// Runs one Windows program under wine64 in the Wine cases' prefix and session, fenced as they
// are (wine_prefix.h): COM1 leads into the build tree, every other number is reserved, and the
// links are checked before Wine starts. Relays the program's output and ends with its status.
// Usage: wine_fenced_run PROGRAM.exe [ARGUMENTS...]
#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "wine_prefix.h"

namespace {

constexpr double kRunTimeoutS = 60;
constexpr int kNotRun = 125;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wine_fenced_run PROGRAM.exe [ARGUMENTS...]\n");
    return kNotRun;
  }
  std::string error;
  if (!wine_test::StartSession({{1, DT510_WINE_COM1}}, error)) {
    std::fprintf(stderr, "wine_fenced_run: no Wine session: %s\n", error.c_str());
    wine_test::EndSession();
    return kNotRun;
  }
  int status = kNotRun;
  {
    auto program = wine_test::StartWine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!program) {
      std::fprintf(stderr, "wine_fenced_run: %s\n", error.c_str());
    } else {
      const linux_test::Exit end = program->Wait(kRunTimeoutS);
      std::fwrite(program->Stdout().data(), 1, program->Stdout().size(), stdout);
      std::fwrite(program->Stderr().data(), 1, program->Stderr().size(), stderr);
      if (end.exited)
        status = end.status;
      else
        std::fprintf(stderr, "wine_fenced_run: ended by signal %d\n", end.signal);
    }
  }
  wine_test::EndSession();
  return status;
}
