// dt510's command line and its environment, in a build for tests. The input is NUL-separated:
// first how DT510_COM1 is set (its first byte: bit 0 set it at all, bit 1 put this build's
// own folder before the rest), then the arguments. Whatever they are, a run is only taken
// for the options dt510 knows, a refusal says why in printable ASCII, and no port is ever
// wired to a path outside the build tree.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "finding.h"
#include "platform/hosted/run_options.h"
#include "platform/linux/com_devices.h"

namespace {

using fuzz::Finding;
using hosted_pc::Action;

constexpr size_t kPorts = 4;
constexpr unsigned char kSetVariable = 1;
constexpr unsigned char kUnderTheRoot = 2;

bool PrintableLine(std::string_view text) {
  for (const char c : text)
    if (c < ' ' || c > '~') return false;
  return true;
}

// `path` as the kernel would walk it, without links, lies in `root`, a folder ending in '/'.
bool Inside(std::string_view path, std::string_view root) {
  const std::filesystem::path walked = std::filesystem::path(path).lexically_normal();
  const std::filesystem::path within = walked.lexically_relative(root);
  return walked.is_absolute() && !within.empty() && *within.begin() != "..";
}

bool IsFormat(std::string_view name) {
  return name == "json" || name == "csv";
}

// Every argument is an option of the run, a format given at most once and --no-header only
// with CSV, and the parsed options are the ones given.
void CheckRun(const std::vector<std::string>& args, const hosted_pc::RunOptions& parsed) {
  bool check = false;
  bool header = true;
  std::vector<std::string_view> formats;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--check") {
      check = true;
    } else if (arg == "--no-header") {
      header = false;
    } else if (arg.starts_with("--format=") && IsFormat(arg.substr(9))) {
      formats.push_back(arg.substr(9));
    } else if (arg == "--format" && i + 1 < args.size() && IsFormat(args[i + 1])) {
      formats.push_back(args[++i]);
    } else {
      Finding("a run taken with the argument '" + args[i] + "'");
    }
  }
  if (formats.size() > 1) Finding("a run taken with two formats");
  if (!header && (formats.empty() || formats[0] != "csv"))
    Finding("a run taken with --no-header but without CSV");
  const auto wanted = formats.empty()       ? record::Format::kReport
                      : formats[0] == "csv" ? record::Format::kCsv
                                            : record::Format::kJson;
  if (parsed.output.check != check || parsed.output.header != header ||
      parsed.output.format != wanted)
    Finding("a run's options are not the ones given");
}

void CheckCommandLine(std::vector<std::string> args) {
  std::vector<char*> argv = {const_cast<char*>("dt510")};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;
  const hosted_pc::RunOptions parsed = hosted_pc::ParseRunOptions(argc, argv.data());

  if ((parsed.action == Action::kUsageError) == parsed.error.empty())
    Finding("a usage error exactly when there is a reason");
  if (!PrintableLine(parsed.error)) Finding("a reason that is not printable: " + parsed.error);
  const bool alone = args.size() == 1;
  const bool help = alone && (args[0] == "-h" || args[0] == "--help");
  const bool version = alone && (args[0] == "-V" || args[0] == "--version");
  if ((parsed.action == Action::kHelp) != help) Finding("help, but not -h or --help alone");
  if ((parsed.action == Action::kVersion) != version)
    Finding("the version, but not -V or --version alone");
  if (parsed.action == Action::kRun) CheckRun(args, parsed);
}

void CheckWiring(const std::string* value) {
  const std::string_view root = linux_host::Com1EnvironmentRoot();
  if (root.empty() || root.back() != '/') Finding("a build for tests with no root for COM1");
  if (value != nullptr) {
    setenv(linux_host::kCom1Variable, value->c_str(), 1);
  } else {
    unsetenv(linux_host::kCom1Variable);
  }
  std::string error;
  const bool wired = linux_host::WireCom1FromEnvironment(error);
  if (wired != error.empty()) Finding("DT510_COM1 refused exactly when there is a reason");
  if (!PrintableLine(error)) Finding("a reason that is not printable: " + error);
  if (wired && value != nullptr && linux_host::ComDevice(0) != *value)
    Finding("DT510_COM1 taken, but COM1 is not wired to it");
  for (size_t port = 0; port < kPorts; ++port) {
    if (!Inside(linux_host::ComDevice(port), root))
      Finding("COM" + std::to_string(port + 1) +
              " wired outside the build tree: " + linux_host::ComDevice(port));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  std::vector<std::string> pieces(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == '\0') {
      pieces.emplace_back();
    } else {
      pieces.back() += static_cast<char>(data[i]);
    }
  }
  std::string value = pieces.front();
  if (data[0] & kUnderTheRoot) value.insert(0, linux_host::Com1EnvironmentRoot());
  CheckWiring(data[0] & kSetVariable ? &value : nullptr);
  CheckCommandLine({pieces.begin() + 1, pieces.end()});
  return 0;
}
