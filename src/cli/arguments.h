// Arguments: a command's arguments read against the options of its table entry. Options are
// long ("--name", "--name VALUE" or "--name=VALUE"); "--" ends them; "-" alone is an operand
// (standard input or output). An unknown option, a missing value or a repeated option throws
// UsageError, so a command sees only what it declared.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace qb::cli {

class Arguments {
 public:
  Arguments(std::span<const std::string> arguments, std::span<const Option> options);

  bool Has(std::string_view name) const { return given_.count(std::string(name)) != 0; }
  // The value of an option that takes one, if it was given.
  std::optional<std::string> Value(std::string_view name) const;
  std::string ValueOr(std::string_view name, std::string_view fallback) const {
    return Value(name).value_or(std::string(fallback));
  }
  const std::vector<std::string>& operands() const { return operands_; }

  // Throws UsageError unless there are between `least` and `most` operands.
  void RequireOperands(std::size_t least, std::size_t most, std::string_view what) const;
  // Throws UsageError when an option of `options` was given that does not go with --format
  // `format` (Option::formats).
  void RequireFormatOptions(std::span<const Option> options, std::string_view format) const;

 private:
  std::map<std::string, std::string> given_;
  std::vector<std::string> operands_;
};

}  // namespace qb::cli
