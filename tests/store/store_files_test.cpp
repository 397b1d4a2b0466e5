// The store's files as others may have left them: a symbolic link planted where one of them
// should be, a umask wider than the card file's bits, lists' files left by a killed run or in
// use by a running one, a folder the user may only read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "store/record_store.h"
#include "store_test_dir.h"
#include "support/file_bytes.h"
#include "support/record_store_parts.h"
#include "support/list_entries.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::ExpectAbort;
using test::RecordingConsole;

mode_t Bits(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

class StoreFiles : public test::StoreDirTest {
 protected:
  RecordingConsole console;
};

// A link where a store file should be is never followed: opening, creating and replacing the
// file each end in the I/O error report, which names the file; what the link leads to is never
// written, whether it is there or not.
TEST_F(StoreFiles, ALinkInPlaceOfAStoreFileIsAnErrorNamingIt) {
  struct Case {
    const char* name;
    std::function<void(RecordStore&)> use;
  };
  const Case cases[] = {
      {"data.dat", [](RecordStore& s) { s.GetDataRecord("data.dat", 1, std::span<std::uint8_t>()); }},
      {"index.ndx", [](RecordStore& s) { s.CreateIndexFile("index.ndx", 10, 1); }},
      {"card.jnl", [](RecordStore& s) { s.BeginJournal("card.jnl", ""); }},
      {"out.txt", [](RecordStore& s) {
         TextFile out;
         s.RewriteTextFile("out.txt", out);
       }},
  };
  for (const Case& c : cases) {
    for (bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dangling ? " (dangling)" : ""));
      fs::remove_all("victim");
      if (!dangling) PutFileBytes("victim", {'k', 'e', 'e', 'p'});
      fs::remove(c.name);
      fs::create_symlink("victim", c.name);
      RecordStore store(&console);
      const ProgramAbort abort = ExpectAbort([&] { c.use(store); });
      EXPECT_NE(abort.reason.find("Catestrophic I/O error --->> 40\n"), std::string::npos) << abort.reason;
      EXPECT_NE(abort.reason.find("Error Occurred when attempting to access " + std::string(c.name) + "\n"),
                std::string::npos)
          << abort.reason;
      EXPECT_TRUE(fs::is_symlink(c.name));
      EXPECT_EQ(fs::exists("victim"), !dangling);
      EXPECT_EQ(test::FileBytes("victim"), dangling ? "" : "keep");
    }
  }
}

// A list's file goes to a name not taken: a link planted under the name drawn is passed by.
TEST_F(StoreFiles, ALinkWhereAListsFileWouldGoIsPassedBy) {
  RecordStore twin(&console, 99), store(&console, 99);
  const std::string first = PoolOf(twin).UniqueFileName("", ".LRF");
  const std::string second = PoolOf(twin).UniqueFileName("", ".LRF");
  PutFileBytes("victim", {'k', 'e', 'e', 'p'});
  fs::create_symlink("victim", first);
  RecordList list;
  for (RecordNumber r = 1; r <= 200; ++r) store.AddToList(r, list);
  EXPECT_EQ(list.overflow_name.str(), second);
  EXPECT_EQ(test::FileBytes("victim"), "keep");
  store.DestroyList(list);
  EXPECT_TRUE(fs::is_symlink(first));
}

// Every file the store creates takes the bits of the file it is told to copy them from,
// whatever the umask; that file made anew after it was deleted keeps its bits, and without
// one the umask decides.
TEST_F(StoreFiles, NewFilesTakeTheModelsBitsWhateverTheUmask) {
  const mode_t saved = ::umask(077);
  {
    RecordStore store(&console);
    store.CreateDataFile("card.dat", 357);
    store.CloseAllFiles();
  }
  ::umask(022);
  PutFileBytes("wide.ndx", std::vector<std::uint8_t>(1024, 0));
  ::chmod("wide.ndx", 0644);
  {
    RecordStore store(&console);
    store.SetFileBitsLike("card.dat");
    store.CreateIndexFile("new.ndx", 10, 1);
    store.CreateIndexFile("wide.ndx", 10, 1);
    store.CreateDataFile("notepad.dat", 100);
    store.BeginJournal("card.jnl", {});
    RecordList list;
    for (RecordNumber r = 1; r <= 200; ++r) store.AddToList(r, list);
    const std::string list_file = list.overflow_name.str();
    EXPECT_EQ(Bits(list_file), 0600u) << list_file;
    store.DestroyList(list);
    store.CloseAllFiles();
    store.EraseStoreFile("card.dat");  // as the repair makes it anew
    store.CreateDataFile("card.dat", 357);
    store.CloseAllFiles();
  }
  for (const char* name : {"card.dat", "new.ndx", "wide.ndx", "notepad.dat", "card.jnl"})
    EXPECT_EQ(Bits(name), 0600u) << name;
  {
    RecordStore plain(&console);
    plain.CreateIndexFile("plain.ndx", 10, 1);
    plain.CloseAllFiles();
  }
  EXPECT_EQ(Bits("plain.ndx"), 0644u);
  ::umask(saved);
}

// Lists' files that no run holds are deleted; those a running copy holds, links and other
// files are left alone.
TEST_F(StoreFiles, LeftOverListFilesAreDeletedButNotThoseInUse) {
  RecordStore running(&console, 7);
  RecordList list;
  for (RecordNumber r = 1; r <= 300; ++r) running.AddToList(r, list);
  const std::string in_use = list.overflow_name.str();
  running.CloseAllFiles();  // the lock outlasts the table's descriptors
  PutFileBytes("xxx12345.LRF", std::vector<std::uint8_t>(1024, 0));
  PutFileBytes("XXX  321.lrf", std::vector<std::uint8_t>(1024, 0));
  PutFileBytes("xxx123456.LRF", {1});  // not a list's name
  PutFileBytes("victim", {'k'});
  fs::create_symlink("victim", "xxx00001.LRF");
  EXPECT_EQ(RemoveLeftoverListFiles(), 2);
  EXPECT_FALSE(Exists("xxx12345.LRF"));
  EXPECT_FALSE(Exists("XXX  321.lrf"));
  EXPECT_TRUE(Exists(in_use));
  EXPECT_TRUE(Exists("xxx123456.LRF"));
  EXPECT_TRUE(fs::is_symlink("xxx00001.LRF"));
  EXPECT_EQ(test::FileBytes("victim"), "k");
  const std::vector<RecordNumber> held = test::Entries(PoolOf(running), list);
  ASSERT_FALSE(held.empty());
  EXPECT_EQ(held.back(), 300);
  running.DestroyList(list);
  EXPECT_EQ(RemoveLeftoverListFiles(), 0);
  EXPECT_FALSE(Exists(in_use));
}

// Runs f in a child process without the superuser's rights (as nobody when the tests run as
// root), so that permission bits hold; its result is the child's exit code.
int Unprivileged(const std::function<int()>& f) {
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 100;
    if (::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)) {
      try {
        code = f();
      } catch (...) {
        code = 101;
      }
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder the user may only read is read: its files open for reading, a write to one fails
// with the reason it could not be opened for writing, and lists keep their pages in the
// temporary folder.
TEST_F(StoreFiles, AFolderThatCannotBeWrittenIsReadAndListsGoElsewhere) {
  {
    RecordStore store(&console);
    store.CreateDataFile("d.dat", 4);
    for (int i = 1; i <= 3; ++i) store.AddDataRecord("d.dat", std::span<const std::uint8_t>(std::vector<std::uint8_t>(4, std::uint8_t(i))));
    store.FlushAllBuffers();
    store.CloseAllFiles();
  }
  const fs::path tmp = dir_ / "tmp";
  fs::create_directory(tmp);
  fs::permissions(tmp, fs::perms::all);
  ::chmod("d.dat", 0444);
  ::chmod(dir_.c_str(), 0555);
  const std::string tmpdir = tmp.string() + "/";
  const int code = Unprivileged([&] {
    if (::access(".", W_OK) == 0) return 10;  // this user may write here after all
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    RecordStore store;
    std::uint8_t record[4] = {};
    store.GetDataRecord("d.dat", 2, std::span<std::uint8_t>(record, 4));
    if (record[0] != 2) return 11;
    RecordList list;
    for (RecordNumber r = 1; r <= 200; ++r) store.AddToList(r, list);
    if (list.overflow_name.str().rfind(tmpdir + "xxx", 0) != 0) return 12;
    if (store.LastInList(list) != 200 || store.FirstInList(list) != 1) return 13;
    store.DestroyList(list);
    if (!fs::is_empty(tmpdir)) return 14;
    std::optional<FileErrorReport> failed = store.CatchFileErrors([&] {
      store.StoreDataRecord("d.dat", 2, std::span<const std::uint8_t>(record, 4));
      store.FlushAllBuffers();
    });
    if (!failed || failed->error != EACCES || failed->file.str() != "d.dat") return 15;
    return 0;
  });
  ::chmod(dir_.c_str(), 0755);
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace qb
