/*
 * Sorts a command line into operands and options against a table of known options. Read stops at
 * the first error with a usage status; the other methods look only at what it stored.
 */
#include "cli/arguments.h"

namespace qb::cli {

Result<Arguments> Arguments::Read(std::span<const std::string> arguments, std::span<const Option> options) {
  Arguments read;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // A lone dash and an empty string count as operands, as does everything after a bare double
    // dash.
    if (options_ended || a == "-" || a.size() < 2 || a[0] != '-') {
      read.operands_.push_back(a);
      continue;
    }
    if (a == "--") {
      options_ended = true;
      continue;
    }
    std::string name = a;
    std::optional<std::string> inline_value;
    // Splits at the first equals sign, so --a=b=c gives the value b=c; single-dash options are not
    // split.
    if (auto eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
      name = a.substr(0, eq);
      inline_value = a.substr(eq + 1);
    }
    const Option* rule = nullptr;
    for (const Option& o : options)
      if (o.name == name) rule = &o;
    if (!rule) return Status::Usage("unknown option " + name);
    if (read.given_.count(name)) return Status::Usage("option " + name + " given twice");
    if (!rule->takes_value()) {
      if (inline_value) return Status::Usage("option " + name + " takes no value");
      // The empty string marks a flag as given, so Value returns it and not nullopt.
      read.given_[name] = "";
    } else if (inline_value) {
      read.given_[name] = *inline_value;
    } else if (i + 1 < arguments.size()) {
      // Takes the next argument even if it starts with a dash, and steps past it.
      read.given_[name] = arguments[++i];
    } else {
      return Status::Usage("option " + name + " needs a value");
    }
  }
  return read;
}

std::optional<std::string> Arguments::Value(std::string_view name) const {
  auto it = given_.find(std::string(name));
  if (it == given_.end()) return std::nullopt;
  return it->second;
}

Status Arguments::RequireOperands(std::size_t least, std::size_t most, std::string_view what) const {
  if (operands_.size() < least) return Status::Usage("missing " + std::string(what));
  // With most at 2 and three operands, index 2 is the first one too many.
  if (operands_.size() > most) return Status::Usage("unexpected argument " + operands_[most]);
  return {};
}

Status Arguments::RequireFormatOptions(std::span<const Option> options, std::string_view format) const {
  // Reports the first misfit in table order, not command-line order.
  for (const Option& o : options)
    if (Has(o.name) && !o.GoesWith(format))
      return Status::Usage("option " + std::string(o.name) + " is for --format " + std::string(o.formats));
  return {};
}

}  // namespace qb::cli
