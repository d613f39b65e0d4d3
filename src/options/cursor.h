// A command line taken one argument at a time. A long option matches only when whole:
// "--name", "--name=VALUE" or "--name VALUE"; an abbreviation ("--form") is no option.
#pragma once

#include <string>
#include <string_view>

namespace cli {

enum class Taken {
  kNo,       // the argument at hand is not this option
  kTaken,    // taken, with its value if it has one
  kRefused,  // this option, but wrong: the reason is given
};

class Cursor {
 public:
  // The arguments after the program's name.
  Cursor(int argc, char** argv) : argc_(argc), argv_(argv) {}

  bool AtEnd() const { return next_ >= argc_; }
  // How many arguments there are after the program's name.
  int Count() const { return argc_ - 1; }
  // The argument at hand; only before the end.
  std::string_view Current() const { return argv_[next_]; }
  void Skip() { ++next_; }

  // Takes the argument at hand when it is exactly `name`.
  bool TakeFlag(std::string_view name);
  // Takes the argument at hand when it is `name=VALUE`, or `name` and VALUE after it, with
  // the value in `value`; refused, with the reason in `error`, when no value follows.
  Taken TakeValued(std::string_view name, std::string_view& value, std::string& error);
  // Takes "--", which ends the options of a program that takes no other arguments: true when
  // it was there, with the reason in `error` when anything follows it.
  bool TakeEndOfOptions(std::string& error);
  // Why the argument at hand, which no option took, is refused: an unknown option or an
  // unexpected argument, named terminal-safe.
  std::string Refusal() const;

 private:
  int argc_;
  char** argv_;
  int next_ = 1;
};

// `what` and the argument in quotes, terminal-safe: "unknown format 'xml'".
std::string Naming(std::string_view what, std::string_view argument);

}  // namespace cli
