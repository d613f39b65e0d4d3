#include "options/cursor.h"

#include "record/printable.h"

namespace cli {

bool Cursor::TakeFlag(std::string_view name) {
  if (AtEnd() || Current() != name) return false;
  Skip();
  return true;
}

Taken Cursor::TakeValued(std::string_view name, std::string_view& value, std::string& error) {
  if (AtEnd()) return Taken::kNo;
  const std::string_view argument = Current();
  if (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '=') {
    value = argument.substr(name.size() + 1);
    Skip();
    return Taken::kTaken;
  }
  if (argument != name) return Taken::kNo;
  Skip();
  if (AtEnd()) {
    error = Naming("no value after", name);
    return Taken::kRefused;
  }
  value = Current();
  Skip();
  return Taken::kTaken;
}

bool Cursor::TakeEndOfOptions(std::string& error) {
  if (!TakeFlag("--")) return false;
  if (!AtEnd()) error = Naming("unexpected argument", Current());
  return true;
}

std::string Cursor::Refusal() const {
  const std::string_view given = Current();
  return Naming(given.starts_with("-") ? "unknown option" : "unexpected argument", given);
}

std::string Naming(std::string_view what, std::string_view argument) {
  std::string text(what);
  return text.append(" '").append(record::Printable(argument)).append("'");
}

}  // namespace cli
