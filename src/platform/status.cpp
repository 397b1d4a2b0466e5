/*
 * Gives an error number the system's words, and an error a new message; ok stays ok.
 */
#include "platform/status.h"

#include <cstring>

namespace qb {

std::string Status::SystemText() const { return system_error_ == 0 ? std::string() : std::strerror(system_error_); }

Status Status::WithMessage(std::string message) const {
  if (ok()) return {};
  return {kind_, std::move(message), system_error_};
}

}  // namespace qb
