// Status and Result<T>: what an operation that can fail gives back, the one way errors are
// returned above the record store. A Status is ok, or an error: its kind (what went wrong, for
// the caller to choose what to do or show), the system's error number when the failure came
// from the system (0 otherwise), and a message for the user. A Result<T> holds a T, or the
// error Status that stands in its place.
//
// A function that returns one reports its failures only through it: it never also throws for
// them, and its result cannot be dropped unseen. Exceptions are left for the end of the program
// (platform/program_end.h): the store's fatal error report, a signal, the terminal gone.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace qb {

class [[nodiscard]] Status {
 public:
  enum class Kind : std::uint8_t {
    kOk,
    kUsage,         // the request is not well formed (a command line's bad usage)
    kProblems,      // it ran through and found what it reports as problems, or nothing
    kSameFile,      // source and target are one file
    kOpenFailed,    // a file to be read cannot be opened (missing, unreadable)
    kCreateFailed,  // a file to be written cannot be created
    kReadFailed,    // a file could not be read to its end
    kWriteFailed,   // a write, or putting the file in place, failed (a full disk)
    kBadData,       // what was read is not what it should be (damaged, not of its format)
    kFailed,        // anything else that stops the operation
  };

  // Ok.
  Status() = default;
  // An error; `kind` is not kOk.
  Status(Kind kind, std::string message, int system_error = 0)
      : kind_(kind), system_error_(system_error), message_(std::move(message)) {
    assert(kind != Kind::kOk);
  }

  static Status Usage(std::string message) { return {Kind::kUsage, std::move(message)}; }
  static Status Problems(std::string message = {}) { return {Kind::kProblems, std::move(message)}; }
  static Status Failed(std::string message, int system_error = 0) {
    return {Kind::kFailed, std::move(message), system_error};
  }

  bool ok() const { return kind_ == Kind::kOk; }
  Kind kind() const { return kind_; }
  // The system's error number (errno) of the failure; 0 when it did not come from the system.
  int system_error() const { return system_error_; }
  const std::string& message() const { return message_; }
  // The system's words for system_error() ("No space left on device"); empty when it is 0.
  std::string SystemText() const;

  // The same error (kind and error number) with another message; ok stays ok.
  Status WithMessage(std::string message) const;

 private:
  Kind kind_ = Kind::kOk;
  int system_error_ = 0;
  std::string message_;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a result
  // REQUIRES: !error.ok().
  Result(Status error) : status_(std::move(error)) { assert(!status_.ok()); }  // NOLINT

  bool ok() const { return value_.has_value(); }
  // Ok when there is a value.
  const Status& status() const { return status_; }

  // REQUIRES: ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace qb
