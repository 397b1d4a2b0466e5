#include "cli/arguments.h"

namespace qb::cli {

Arguments::Arguments(std::span<const std::string> arguments, std::span<const Option> options) {
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (options_ended || a == "-" || a.size() < 2 || a[0] != '-') {
      operands_.push_back(a);
      continue;
    }
    if (a == "--") {
      options_ended = true;
      continue;
    }
    std::string name = a;
    std::optional<std::string> inline_value;
    if (auto eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
      name = a.substr(0, eq);
      inline_value = a.substr(eq + 1);
    }
    const Option* rule = nullptr;
    for (const Option& o : options)
      if (o.name == name) rule = &o;
    if (!rule) throw UsageError{"unknown option " + name};
    if (given_.count(name)) throw UsageError{"option " + name + " given twice"};
    if (!rule->takes_value()) {
      if (inline_value) throw UsageError{"option " + name + " takes no value"};
      given_[name] = "";
    } else if (inline_value) {
      given_[name] = *inline_value;
    } else if (i + 1 < arguments.size()) {
      given_[name] = arguments[++i];
    } else {
      throw UsageError{"option " + name + " needs a value"};
    }
  }
}

std::optional<std::string> Arguments::Value(std::string_view name) const {
  auto it = given_.find(std::string(name));
  if (it == given_.end()) return std::nullopt;
  return it->second;
}

void Arguments::RequireOperands(std::size_t least, std::size_t most, std::string_view what) const {
  if (operands_.size() < least) throw UsageError{"missing " + std::string(what)};
  if (operands_.size() > most) throw UsageError{"unexpected argument " + operands_[most]};
}

void Arguments::RequireFormatOptions(std::span<const Option> options, std::string_view format) const {
  for (const Option& o : options)
    if (Has(o.name) && !o.GoesWith(format))
      throw UsageError{"option " + std::string(o.name) + " is for --format " + std::string(o.formats)};
}

}  // namespace qb::cli
