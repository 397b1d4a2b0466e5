// Card files for the command-line tests: cards added through CardFile in a folder, and small
// byte edits for damaged files.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_indexes.h"
#include "store/record_store.h"

namespace qb::clitest {

// Holds the folder's lock as the full-screen program does while it runs.
class FolderHeld {
 public:
  explicit FolderHeld(const std::filesystem::path& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~FolderHeld() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

struct TestCard {
  std::string last, first, company, addr1, city, state, zip, phone, note1, code;
  bool tagged = false;
};

inline CardRecord MakeCard(const TestCard& c) {
  CardRecord r;
  r.LastName = c.last;
  r.FirstName = c.first;
  r.Company = c.company;
  r.Address1 = c.addr1;
  r.City = c.city;
  r.State = c.state;
  r.ZipCode = c.zip;
  r.Phone = c.phone;
  r.Note1 = c.note1;
  r.Code = c.code;
  r.TagMark = c.tagged ? 1 : 0;
  return r;
}

// The thirteen files in `folder` holding the cards, added in order (records 1, 2, ...).
inline void MakeCardFile(const std::filesystem::path& folder, const std::vector<TestCard>& cards) {
  std::filesystem::create_directories(folder);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  {
    RecordStore store;
    store.SetMaxOpenFiles(4);
    CardFile file(store);
    file.CreateMissingFiles();
    for (const TestCard& c : cards) file.AddCard(MakeCard(c));
    store.FlushAllBuffers();
    store.CloseAllFiles();
  }
  std::filesystem::current_path(old);
}

// `n` cards with repeating values, every third tagged, and every seventh deleted afterwards.
inline void MakeManyCards(const std::filesystem::path& folder, int n) {
  std::filesystem::create_directories(folder);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  {
    RecordStore store;
    store.SetMaxOpenFiles(4);
    CardFile file(store);
    file.CreateMissingFiles();
    std::vector<std::pair<RecordNumber, CardRecord>> added;
    for (int i = 0; i < n; ++i) {
      TestCard c{"NAME" + std::to_string(i % 37), "F" + std::to_string(i % 11), i % 3 ? "ACME" : "",
                 std::to_string(i) + " MAIN ST", "CITY" + std::to_string(i % 13), "NY",
                 std::to_string(10000 + i % 50), i % 5 ? "212555" + std::to_string(1000 + i) : "",
                 "", i % 2 ? "A" : "B", i % 3 == 0};
      CardRecord r = MakeCard(c);
      added.emplace_back(file.AddCard(r), r);
    }
    for (std::size_t i = 6; i < added.size(); i += 7) file.DeleteCard(added[i].first, added[i].second);
    store.FlushAllBuffers();
    store.CloseAllFiles();
  }
  std::filesystem::current_path(old);
}

// Overwrites bytes of a file at `offset`.
inline void PatchFile(const std::filesystem::path& file, std::size_t offset, const std::string& bytes) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qb::clitest
