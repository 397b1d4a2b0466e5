// TempDir: a fresh directory that the test runs in (the working directory while it lives).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace qb {

class TempDir {
 public:
  TempDir() : old_(std::filesystem::current_path()) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // No test is current when the object is made outside a running test.
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "qb";
    // Parametrised suites and tests have slashes in their names, which would make nested
    // directories.
    for (char& c : name)
      if (c == '/') c = '_';
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("qb_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + "_" + name);
    // A directory left by an earlier process with the same id would not be fresh.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // Steps out before removing; the error_code overloads keep the destructor from throwing on a
    // failed call.
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

}  // namespace qb
