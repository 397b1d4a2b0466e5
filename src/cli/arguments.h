// Arguments: a command's arguments read against the options of its table entry. Options are
// long ("--name", "--name VALUE" or "--name=VALUE"); "--" ends them; "-" alone is an operand
// (standard input or output). An unknown option, a missing value or a repeated option is bad
// usage (a kUsage Status), so a command sees only what it declared.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "platform/status.h"

namespace qb::cli {

class Arguments {
 public:
  // The arguments read, or the bad usage that stopped the reading.
  static Result<Arguments> Read(std::span<const std::string> arguments, std::span<const Option> options);

  bool Has(std::string_view name) const { return given_.count(std::string(name)) != 0; }
  // The value of an option that takes one, if it was given.
  std::optional<std::string> Value(std::string_view name) const;
  std::string ValueOr(std::string_view name, std::string_view fallback) const {
    return Value(name).value_or(std::string(fallback));
  }
  const std::vector<std::string>& operands() const { return operands_; }

  // Bad usage unless there are between `least` and `most` operands.
  Status RequireOperands(std::size_t least, std::size_t most, std::string_view what) const;
  // Bad usage when an option of `options` was given that does not go with --format `format`
  // (Option::formats).
  Status RequireFormatOptions(std::span<const Option> options, std::string_view format) const;

 private:
  Arguments() = default;

  std::map<std::string, std::string> given_;
  std::vector<std::string> operands_;
};

}  // namespace qb::cli
