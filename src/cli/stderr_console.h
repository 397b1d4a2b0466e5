// StderrConsole: the record store's I/O error report written to stderr, each line prefixed
// "quillonderbrook: "; nothing waits for a key, so the report's line asking for one is left out.
#pragma once

#include <cstdio>
#include <string_view>

#include "store/error_console.h"

namespace qb::cli {

class StderrConsole final : public ErrorConsole {
 public:
  explicit StderrConsole(std::FILE* err = stderr) : err_(err) {}
  void WriteLine(std::string_view text) override {
    if (text.empty() || text.starts_with("Press any key")) return;
    std::fprintf(err_, "quillonderbrook: %.*s\n", static_cast<int>(text.size()), text.data());
  }
  void WaitForKey() override {}

 private:
  std::FILE* err_;
};

}  // namespace qb::cli
