// Fuzz target: a damaged card file set opened and used. A sound set of thirteen files (a few
// dozen cards with runs of equal keys, some freed record numbers) is made once; each input
// then patches it: after a first byte of choices, a run of records (file, offset, bytes) written
// over the files, or a file cut short. The damaged set is opened as the program opens it and used as the program uses it:
// the browse list loaded and walked, cards read, a tag changed, a card added and one deleted,
// a search scan, sometimes the indexes rebuilt, everything flushed. A damaged file must end in the I/O error report (thrown
// as ProgramAbort), never in a crash, a hang or a sanitizer report.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_indexes.h"
#include "cards/card_record.h"
#include "platform/program_end.h"
#include "store/error_console.h"
#include "store/record_store.h"

namespace {

namespace fs = std::filesystem;

class QuietConsole : public qb::ErrorConsole {
 public:
  void WriteLine(std::string_view) override {}
  void WaitForKey() override {}
};

std::vector<std::string> FileNames() {
  std::vector<std::string> names{std::string(qb::kCardDataFile), std::string(qb::kNotePadFile)};
  for (const auto& info : qb::kCardIndexes) names.emplace_back(info.file);
  return names;
}

qb::CardRecord MakeCard(int i) {
  static const char* const kLast[] = {"SMITH", "JONES", "", "MULLER", "SMITH"};
  static const char* const kCity[] = {"BOSTON", "", "AUSTIN"};
  qb::CardRecord card;
  card.LastName.assign(kLast[i % 5]);
  card.FirstName.assign(std::string("ANN") + static_cast<char>('A' + i % 26));
  card.City.assign(kCity[i % 3]);
  card.State.assign(i % 2 ? "MA" : "TX");
  card.ZipCode.assign("02134");
  card.Phone.assign("617555");
  card.Code.assign(i % 4 ? "A" : "");
  card.TagMark = static_cast<std::uint8_t>(i % 3 == 0);
  return card;
}

// The sound set, as bytes per file, in FileNames() order.
std::vector<std::string> g_sound;
std::vector<std::string> g_names;

void MakeSoundSet() {
  QuietConsole console;
  qb::RecordStore store(&console, 1);
  store.SetMaxOpenFiles(4);
  qb::CardFile cards(store);
  cards.CreateMissingFiles();
  std::vector<qb::CardRecord> made;
  for (int i = 0; i < 60; ++i) {
    made.push_back(MakeCard(i));
    cards.AddCard(made.back());
  }
  for (qb::RecordNumber r = 3; r <= 60; r += 7) cards.DeleteCard(r, made[r - 1]);
  store.FlushAllBuffers();
  store.CloseAllFiles();
  for (const auto& name : g_names) {
    std::ifstream in(name, std::ios::binary);
    g_sound.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
}

void WriteDamagedSet(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> files = g_sound;
  // Records: file (1 byte), offset (2 bytes, little-endian, scaled by 4), length (1 byte),
  // then that many bytes. A length of 0 cuts the file at the offset.
  std::size_t p = 0;
  while (p + 4 <= size) {
    std::string& file = files[data[p] % files.size()];
    const std::size_t offset = (data[p + 1] | (data[p + 2] << 8)) * 4u;
    const std::size_t length = data[p + 3];
    p += 4;
    if (length == 0) {
      if (offset < file.size()) file.resize(offset);
      continue;
    }
    const std::size_t n = std::min(length, size - p);
    if (offset + n > file.size()) file.resize(offset + n, '\0');
    file.replace(offset, n, reinterpret_cast<const char*>(data + p), n);
    p += n;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::ofstream out(g_names[i], std::ios::binary | std::ios::trunc);
    out.write(files[i].data(), static_cast<std::streamsize>(files[i].size()));
  }
}

// mode (the input's first byte) picks whether the indexes are also rebuilt, as the Reindex
// utility and the repair after an unclean end do.
void UseCardFile(std::uint8_t mode) {
  QuietConsole console;
  qb::RecordStore store(&console, 1);
  store.SetMaxOpenFiles(4);
  store.SetMaxBufferPages(24);  // small, so that pages are evicted and read again
  qb::CardFile cards(store);
  qb::CardList browse = cards.NewList(), found = cards.NewList();
  // The browse list in last-name order, walked both ways.
  cards.ListInOrder(qb::CardIndex::LName, browse);
  int steps = 0;
  qb::CardRecord card;
  for (qb::RecordNumber r : browse) {
    if (steps == 200) break;
    cards.GetCard(r, card);
    ++steps;
  }
  for (qb::RecordNumber r = browse.Last(); r != 0 && steps < 400; r = browse.Prev(), ++steps) {
  }
  // A tag changed on the first card, as Ctrl+T does.
  const qb::RecordNumber first = browse.First();
  if (first != 0) {
    cards.GetCard(first, card);
    cards.SetTag(first, card, card.TagMark == 1 ? 0 : 1);
  }
  // A card added, one edited, and the last one of the list deleted.
  cards.AddCard(MakeCard(7));
  if (first != 0) {
    const qb::CardRecord before = card;
    card.City.assign("SALEM");
    cards.ReplaceCard(first, before, card);
  }
  const qb::RecordNumber last = browse.Last();
  if (last != 0 && last != first) {
    cards.GetCard(last, card);
    cards.DeleteCard(last, card);
  }
  // Searches: a name range and the tagged cards.
  cards.FindText(qb::CardIndex::LName, "SM", qb::kMatchPrefix, 0, found);
  cards.IntersectWithTagged(browse, found);
  (void)cards.CountCards();
  if (mode & 1) {
    cards.RebuildIndexes(found, card, [](int, std::string_view) {});
  }
  store.FlushAllBuffers();
  found.Clear();
  browse.Clear();
  store.CloseAllFiles();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/qb-fuzz-cards-XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) std::abort();
  static const fs::path made(folder);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(made, ignored);
  });
  g_names = FileNames();
  MakeSoundSet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  WriteDamagedSet(data + 1, size - 1);
  try {
    UseCardFile(data[0]);
  } catch (const qb::ProgramAbort&) {
    // The I/O error report: the expected end for a damaged file.
  }
  // Stray list overflow files of an aborted run are removed, as a new start would find none.
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    bool ours = false;
    for (const auto& n : g_names) ours = ours || n == name;
    if (!ours) fs::remove(entry.path());
  }
  return 0;
}
