// Shared pieces of the record-store tests: a fresh temporary directory as the current
// directory for each test, an ErrorConsole that records the report, and file helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "store/error_console.h"

namespace qb::test {

class RecordingConsole : public ErrorConsole {
 public:
  void WriteLine(std::string_view text) override { lines.emplace_back(text); }
  void WaitForKey() override { ++waits; }
  std::vector<std::string> lines;
  int waits = 0;
};

// Runs each test in a new empty directory, restoring the previous one afterwards.
class StoreDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    char pattern[] = "/tmp/qb-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static std::vector<std::uint8_t> FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
  }
  static void PutFileBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static std::int64_t FileSize(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 ? st.st_size : -1;
  }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }
  // Names in the current directory, sorted.
  static std::vector<std::string> DirNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path old_dir_;
  std::filesystem::path dir_;
};

// Runs f, which must end the program through the I/O error report; returns the abort.
template <typename F>
ProgramAbort ExpectAbort(F f) {
  try {
    f();
  } catch (const ProgramAbort& abort) {
    return abort;
  }
  ADD_FAILURE() << "the operation did not end the program";
  return {};
}

// A 512-byte page of zeros with the given bytes placed at their offsets.
struct PageBytes {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(512, 0);
  PageBytes& At(int offset, std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t v : values) bytes[std::size_t(offset++)] = v;
    return *this;
  }
  PageBytes& I32(int offset, std::int32_t v) {
    std::uint32_t u = std::uint32_t(v);
    return At(offset, {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)});
  }
  PageBytes& U16(int offset, std::uint16_t v) { return At(offset, {std::uint8_t(v), std::uint8_t(v >> 8)}); }
};

inline std::vector<std::uint8_t> Concat(std::initializer_list<PageBytes> pages) {
  std::vector<std::uint8_t> out;
  for (const PageBytes& p : pages) out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  return out;
}

}  // namespace qb::test
