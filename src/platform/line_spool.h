// LineSpool: lines of text kept in order to be given back later, in memory up to a budget and
// past it in an unnamed temporary file (platform/unnamed_file.h), so that a run with millions
// of lines to say holds no more of them than the budget. A line may hold any bytes, line
// breaks included. Should the temporary file fail (no room), the lines after it stay in memory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class LineSpool {
 public:
  static constexpr std::size_t kMemory = std::size_t{1} << 20;

  explicit LineSpool(std::size_t memory = kMemory) : memory_(memory) {}
  ~LineSpool();
  LineSpool(LineSpool&& other) noexcept;
  LineSpool& operator=(LineSpool&& other) noexcept;
  LineSpool(const LineSpool&) = delete;
  LineSpool& operator=(const LineSpool&) = delete;

  void Add(std::string line);
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Calls `each` with every line, in the order they were added.
  void ForEach(const std::function<void(const std::string&)>& each) const;
  // Every line, in memory at once: for spools known to be small.
  std::vector<std::string> Lines() const;

 private:
  bool WriteOut() const;  // what `out_` holds written to the file; false when the file fails
  void Close();

  std::size_t memory_;
  std::size_t count_ = 0;
  std::size_t held_ = 0;            // memory `first_` takes
  std::vector<std::string> first_;  // the lines before the file's
  int fd_ = -1;
  // Reading back writes out what waits for the file: these change then, the lines do not.
  mutable off_t file_size_ = 0;
  mutable std::string out_;          // bytes for the file not yet written
  mutable bool file_failed_ = false;
  std::vector<std::string> after_;  // the lines after the file failed
};

}  // namespace qb
