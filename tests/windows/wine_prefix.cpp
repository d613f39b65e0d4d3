#include "wine_prefix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

extern char** environ;

namespace wine_test {

namespace {

constexpr double kBootTimeoutS = 120;
// The ports that the registry reserves with no device: every number the prefix can give a
// port (mountmgr's last, 256, takes the first device it finds and is removed by LinkPorts).
constexpr int kLastReservedPort = 255;

const std::string kPrefix = DT510_WINE_PREFIX;
const std::string kDosDevices = kPrefix + "/dosdevices";
const std::string kBuildTree = DT510_BUILD_TREE;
const std::string kReadyMark = kPrefix + "/dt510-ports-ready";

bool InBuildTree(const std::string& path) {
  return path.starts_with(kBuildTree + "/") && path.find("/../") == std::string::npos;
}

// "com1", "COM12": the entries of dosdevices that are serial ports.
bool IsComEntry(const std::string& name) {
  if (name.size() < 4) return false;
  for (size_t i = 0; i < 3; ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != "com"[i]) return false;
  for (size_t i = 3; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

std::vector<std::string> ComEntries() {
  std::vector<std::string> entries;
  DIR* dir = opendir(kDosDevices.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = readdir(dir))
    if (IsComEntry(entry->d_name)) entries.emplace_back(entry->d_name);
  closedir(dir);
  return entries;
}

void SetWineEnvironment() {
  setenv("WINEPREFIX", kPrefix.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  // No Mono or Gecko installers at boot, and no windows.
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

// Runs a Wine tool with its standard streams on /dev/null: the server and the session's
// services it starts live on and would hold pipes open.
bool RunToEnd(const std::vector<std::string>& argv, std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  const std::string what = argv[0] + (argv.size() > 1 ? " " + argv[1] : "");
  if (failed != 0) {
    error = "cannot start " + what;
    return false;
  }
  int status = 0;
  for (double waited = 0; waitpid(pid, &status, WNOHANG) != pid; waited += 0.01) {
    if (waited > kBootTimeoutS) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      error = what + " did not end";
      return false;
    }
    const timespec pause = {0, 10000000};
    nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = what + " failed";
  return false;
}

bool RunWineToEnd(const std::vector<std::string>& args, std::string& error) {
  if (!PortsConfined(error)) return false;
  std::vector<std::string> argv = {DT510_WINE64};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunToEnd(argv, error);
}

// COM1 on the meter's path and every other number reserved without a device, so that no
// session of the prefix links them to a device of the machine.
bool WritePortsRegistry(const std::string& path, std::string& error) {
  std::ofstream reg(path);
  reg << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n";
  reg << "\"COM1\"=\"" << DT510_WINE_COM1 << "\"\n";
  for (int n = 2; n <= kLastReservedPort; ++n) reg << "\"COM" << n << "\"=\"\"\n";
  if (!reg) error = "cannot write " + path;
  return static_cast<bool>(reg);
}

bool CreatePrefix(std::string& error) {
  if (access(kReadyMark.c_str(), F_OK) == 0) return true;
  // wineboot -i makes the prefix, and its session links com1 to the first serial device of the
  // machine; nothing opens it before LinkPorts has replaced it.
  if (!RunToEnd({DT510_WINE64, "wineboot", "-i"}, error)) return false;
  const std::string reg = kPrefix + "/dt510-ports.reg";
  if (!LinkPorts({{1, DT510_WINE_COM1}}, error) || !WritePortsRegistry(reg, error) ||
      !RunWineToEnd({"regedit", "/S", reg}, error))
    return false;
  EndSession();
  std::ofstream(kReadyMark) << "COM ports confined to the build tree\n";
  return true;
}

}  // namespace

bool LinkPorts(const std::vector<PortLink>& links, std::string& error) {
  for (const std::string& entry : ComEntries()) {
    const std::string path = kDosDevices + "/" + entry;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      error = path + " is not a symbolic link";
      return false;
    }
    unlink(path.c_str());
  }
  for (const auto& [number, target] : links) {
    if (!InBuildTree(target)) {
      error = target + " is outside the build tree";
      return false;
    }
    const std::string path = kDosDevices + "/com" + std::to_string(number);
    if (symlink(target.c_str(), path.c_str()) != 0) {
      error = "cannot link " + path;
      return false;
    }
  }
  return PortsConfined(error);
}

bool PortsConfined(std::string& error) {
  bool com1 = false;
  for (const std::string& entry : ComEntries()) {
    const std::string path = kDosDevices + "/" + entry;
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) {
      error = path + " is not a symbolic link";
      return false;
    }
    target[length] = '\0';
    if (!InBuildTree(target)) {
      error = path + " leads to " + target + ", outside the build tree";
      return false;
    }
    if (entry == "com1") com1 = true;
  }
  if (!com1) error = kDosDevices + "/com1 is missing";
  return com1;
}

bool StartSession(const std::vector<PortLink>& links, std::string& error) {
  SetWineEnvironment();
  EndSession();
  if (!CreatePrefix(error)) return false;
  // The session's first program boots it, and the boot links the ports anew; only then are the
  // test's links made and checked.
  if (!LinkPorts({{1, DT510_WINE_COM1}}, error) ||
      !RunToEnd({DT510_WINESERVER, "--persistent"}, error) ||
      !RunWineToEnd({"cmd", "/c", "exit", "0"}, error))
    return false;
  return LinkPorts(links, error);
}

void EndSession() {
  std::string ignored;
  RunToEnd({DT510_WINESERVER, "--kill"}, ignored);
  RunToEnd({DT510_WINESERVER, "--wait"}, ignored);
}

std::unique_ptr<ChildProcess> StartWine(const std::vector<std::string>& args, std::string& error,
                                        const ChildSetup& setup) {
  if (!PortsConfined(error)) return nullptr;
  std::vector<std::string> argv = {DT510_WINE64};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<ChildProcess>(argv, setup);
}

}  // namespace wine_test
