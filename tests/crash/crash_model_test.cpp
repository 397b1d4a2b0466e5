// The crash-state model on small traces written by hand: which states a trace gives and what
// each replay holds; and the recording itself: what the store's open-file table and AtomicFile
// tell a FileTrace, and that replaying all of it makes the files the run made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crash/crash_states.h"
#include "platform/atomic_file.h"
#include "store/open_file_table.h"
#include "store/record_store.h"
#include "support/temp_dir.h"

namespace qb::crash {
namespace {

namespace fs = std::filesystem;
using K = FileOp::Kind;

FileOp Op(K kind, std::string file, std::string bytes = {}, std::int64_t offset = 0, std::string to = {}) {
  FileOp op{kind, std::move(file)};
  op.bytes = std::move(bytes);
  op.offset = offset;
  op.to = std::move(to);
  return op;
}

int Count(const std::vector<CrashState>& states, CrashState::Kind kind) {
  int n = 0;
  for (const CrashState& s : states) n += s.kind == kind;
  return n;
}

std::vector<FolderImage> ReplaysOf(const FolderImage& start, const std::vector<FileOp>& ops, CrashState::Kind kind) {
  std::vector<FolderImage> out;
  for (const CrashState& s : CrashStates(start, ops))
    if (s.kind == kind) out.push_back(Replay(start, ops, s));
  return out;
}

// A file written whole: made under a temporary name, written, synced, renamed, the folder synced.
TEST(CrashModel, AFileWrittenWholeIsLostOnlyUntilTheFolderIsSynced) {
  const std::string data(1024, 'x');
  const std::vector<FileOp> ops = {Op(K::Create, "t"), Op(K::Write, "t", data), Op(K::Sync, "t"),
                                   Op(K::Rename, "t", {}, 0, "f"), Op(K::SyncFolder, "")};
  const FolderImage start = {{"f", "old"}};
  const std::vector<CrashState> states = CrashStates(start, ops);
  EXPECT_EQ(Count(states, CrashState::Kind::Prefix), 6);
  EXPECT_EQ(Count(states, CrashState::Kind::Torn), 1);
  // Before the file's sync: its creation or its write; before the folder's: the creation or
  // the rename; at the end nothing is left to lose.
  EXPECT_EQ(Count(states, CrashState::Kind::LostWrite), 4);

  EXPECT_EQ(ReplaysOf(start, ops, CrashState::Kind::Torn),
            (std::vector<FolderImage>{{{"f", "old"}, {"t", std::string(512, 'x')}}}));
  EXPECT_EQ(ReplaysOf(start, ops, CrashState::Kind::LostWrite),
            (std::vector<FolderImage>{{{"f", "old"}},                     // the creation: no file, no write
                                      {{"f", "old"}, {"t", ""}},          // the write
                                      {{"f", "old"}},                     // the creation, before the rename
                                      {{"f", "old"}, {"t", data}}}));     // the rename
  EXPECT_EQ(ReplaysOf(start, ops, CrashState::Kind::Prefix).back(), (FolderImage{{"f", data}}));
}

// Writes in place last only once their file is synced; a sync of another file does not count,
// and a file that was there and is opened anew is only cut to nothing.
TEST(CrashModel, WritesInPlaceAreLostUntilTheirFileIsSynced) {
  const FolderImage start = {{"a", "AAAA"}, {"b", "BBBB"}};
  const std::vector<FileOp> ops = {Op(K::Write, "a", "1", 1), Op(K::Sync, "b"), Op(K::Create, "b"),
                                   Op(K::Write, "b", "2"), Op(K::Sync, "b"), Op(K::Truncate, "a", {}, 2)};
  const std::vector<CrashState> states = CrashStates(start, ops);
  std::vector<std::pair<std::size_t, std::size_t>> lost;  // (crash point, change left out)
  for (const CrashState& s : states)
    if (s.kind == CrashState::Kind::LostWrite) lost.emplace_back(s.crash_point, s.op);
  EXPECT_EQ(lost, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 0}, {4, 0}, {4, 2}, {4, 3}, {6, 0}, {6, 5}}));
  EXPECT_EQ(Replay(start, ops, {CrashState::Kind::LostWrite, 4, 2}), (FolderImage{{"a", "A1AA"}, {"b", "2BBB"}}));
  EXPECT_EQ(Replay(start, ops, {CrashState::Kind::LostWrite, 6, 0}), (FolderImage{{"a", "AA"}, {"b", "2"}}));
  EXPECT_EQ(Replay(start, ops, {CrashState::Kind::Prefix, 6}), (FolderImage{{"a", "A1"}, {"b", "2"}}));
}

// A removal lost brings the file back; writes to a file removed never become durable, and a
// write past the end leaves zeros before it.
TEST(CrashModel, ARemovalIsLostUntilTheFolderIsSynced) {
  const FolderImage start = {{"j", "journal"}};
  const std::vector<FileOp> ops = {Op(K::Write, "j", "X", 9), Op(K::Remove, "j"), Op(K::Sync, "j"),
                                   Op(K::SyncFolder, "")};
  std::vector<FolderImage> lost = ReplaysOf(start, ops, CrashState::Kind::LostWrite);
  ASSERT_EQ(lost.size(), 5u);
  EXPECT_EQ(lost[1], (FolderImage{{"j", std::string("journal\0\0X", 10)}}));  // the removal, at the file's sync
  EXPECT_EQ(lost[4], (FolderImage{}));  // the write, after the folder's sync: the file is gone anyway
}

TEST(FileTrace, RecordsTheFilesOfItsFolderOnly) {
  TempDir dir;
  fs::create_directory("card");
  FileTrace trace(dir.path() / "card");
  const std::uint8_t bytes[3] = {'a', 'b', 'c'};
  const FileRecorder::Bytes part(bytes, 3);
  trace.Wrote((dir.path() / "card/card.dat").string(), 512, {&part, 1});
  trace.Wrote((dir.path() / "out.csv").string(), 0, {&part, 1});
  trace.Created("elsewhere.txt");  // relative to the current folder, outside
  fs::current_path("card");
  trace.Synced("card.dat");
  trace.SyncedFolder(".");
  trace.Renamed("x.part", "../x");
  ASSERT_EQ(trace.ops().size(), 4u);
  EXPECT_EQ(trace.ops()[0].Describe(), "write card.dat @512 +3");
  EXPECT_EQ(trace.ops()[1].Describe(), "sync card.dat");
  EXPECT_EQ(trace.ops()[2].Describe(), "sync folder");
  EXPECT_EQ(trace.ops()[3].Describe(), "remove x.part");  // renamed out of the folder
}

// The store's files: created, written record by record and in runs, synced, cut and removed,
// each told once; all of it replayed makes the files the store made.
TEST(FileTrace, TheOpenFileTableTellsEveryChange) {
  TempDir dir;
  FileTrace trace(dir.path());
  {
    RecordStore store;
    store.SetFileRecorder(&trace);
    store.SetMaxOpenFiles(4);
    store.CreateDataFile("a.dat", 100);
    for (int i = 0; i < 20; ++i) store.AddDataRecord("a.dat", std::vector<std::uint8_t>(100, std::uint8_t(i)));
    store.FlushAllBuffers();
    const std::string_view files[] = {"a.dat"};
    store.SyncFiles(files);
    store.CreateDataFile("b.dat", 100);
    store.FlushAllBuffers();
    store.CloseAllFiles();
  }
  const FolderImage made = ReadFolder(dir.path());
  std::vector<K> kinds;
  for (const FileOp& op : trace.ops())
    if (kinds.empty() || kinds.back() != op.kind) kinds.push_back(op.kind);
  EXPECT_EQ(kinds, (std::vector<K>{K::Create, K::Write, K::Sync, K::Create, K::Write}));
  EXPECT_EQ(Replay({}, trace.ops(), {CrashState::Kind::Prefix, trace.ops().size()}), made);

  {
    RecordStore store;
    store.SetFileRecorder(&trace);
    store.EraseStoreFile("b.dat");
  }
  EXPECT_EQ(trace.ops().back().Describe(), "remove b.dat");

  // The table's own calls, one change each: a gathered write is one write.
  FileTrace calls(dir.path());
  UseCounter counter;
  OpenFileTable table(counter);
  table.set_recorder(&calls);
  UntypedFile file;
  table.RewriteUntypedFile("c.dat", file, 512);
  const std::vector<std::uint8_t> record(512, 7);
  const void* records[] = {record.data(), record.data(), record.data()};
  ASSERT_EQ(file.WriteRecords(records, 3), 0);
  ASSERT_EQ(file.Seek(1), 0);
  ASSERT_EQ(file.WriteRecord(record.data()), 0);
  ASSERT_EQ(file.Truncate(2), 0);
  ASSERT_EQ(file.Sync(), 0);
  table.CloseFile("c.dat");
  table.DeleteFile("c.dat");
  std::vector<std::string> seen;
  for (const FileOp& op : calls.ops()) seen.push_back(op.Describe());
  EXPECT_EQ(seen, (std::vector<std::string>{"create c.dat", "write c.dat @0 +1536", "write c.dat @512 +512",
                                            "truncate c.dat to 1024", "sync c.dat", "remove c.dat"}));
}

TEST(FileTrace, AtomicFileTellsItsTemporaryRenameAndFolderSync) {
  TempDir dir;
  FileTrace trace(dir.path());
  {
    AtomicFile out(&trace);
    ASSERT_TRUE(out.Open("out.txt"));
    ASSERT_TRUE(out.Write("hello"));
    std::fputs(" world", out.stream());
    ASSERT_TRUE(out.Commit());
    AtomicFile dropped(&trace);
    ASSERT_TRUE(dropped.Open("other.txt"));
  }
  std::vector<std::string> seen;
  for (const FileOp& op : trace.ops()) seen.push_back(op.Describe());
  const std::string part = ".out.txt." + std::to_string(getpid()) + ".part";
  const std::string other = ".other.txt." + std::to_string(getpid()) + ".part";
  EXPECT_EQ(seen, (std::vector<std::string>{"create " + part, "write " + part + " @0 +11", "sync " + part,
                                            "rename " + part + " -> out.txt", "sync folder", "create " + other,
                                            "remove " + other}));
  EXPECT_EQ(trace.ops()[1].bytes, "hello world");
}

}  // namespace
}  // namespace qb::crash
