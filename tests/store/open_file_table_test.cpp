/*
 * Runs an OpenFileTable against real files in a scratch directory and checks what its callers can
 * observe. Files are opened by name into handles; when the limit is reached, an entry is closed to
 * make room and the handle bound to it goes dead, so much of the checking concerns which entry
 * gives way and what has reached the disk by then. Further tests cover splitting text into lines,
 * descriptors that outlive a close, and the report printed before a failing operation ends the
 * program. A file has to exist before it is opened, since opening a missing one aborts.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "store/open_file_table.h"
#include "store/text_file.h"
#include "store_test_dir.h"

namespace qb {
namespace {

using test::ExpectAbort;
using test::RecordingConsole;

// Names are relative, so the byte helpers, the table and a bare unlink all reach the same file.
// Each test starts with a fresh table whose limit is 1, and one that needs several files open
// raises it first.
class OpenFileTableTest : public test::StoreDirTest {
 protected:
  // Writes exactly one 512-byte record, so a touched file counts as 1 record through a handle
  // opened with that record size.
  void Touch(const std::string& name) { PutFileBytes(name, std::vector<std::uint8_t>(512, 7)); }
  // Every open goes through the one shared handle. It ends up on the last file opened, while
  // earlier entries stay in the table for as long as the limit allows.
  void Open(const std::string& name) { table.OpenUntypedFile(name, handle, 512); }
  static int OpenDescriptors() {
    int n = 0;
    // The iterator has a descriptor of its own open while it counts. Both sides of a comparison
    // include it, so only differences between two counts mean anything.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  }

  RecordingConsole console;
  UseCounter counter;
  // Built from the two members above it, so they must stay declared first; they are then also
  // destroyed after it.
  OpenFileTable table{counter, &console};
  UntypedFile handle;
};

TEST_F(OpenFileTableTest, StartsWithALimitOfOne) {
  EXPECT_EQ(table.limit(), 1);
  Touch("a");
  Touch("b");
  Open("a");
  Open("b");
  EXPECT_EQ(table.OpenNamesForTest(), "b");
}

TEST_F(OpenFileTableTest, FifthNameClosesTheLeastRecentlyUsedNotTheFirstOpened) {
  table.SetMaxOpenFiles(4);
  for (const char* n : {"a", "b", "c", "d", "e"}) Touch(n);
  Open("a");
  Open("b");
  Open("c");
  Open("d");
  Open("a");  // reuse makes "a" the most recently used
  Open("e");
  // The listing runs from the latest opened to the earliest and is not reordered by use: "a" stays
  // last although it was used after "c" and "d". Its newer stamp shows only in "b" having been
  // closed instead.
  EXPECT_EQ(table.OpenNamesForTest(), "e d c a");
  EXPECT_FALSE(table.IsOpen("b"));
}

// Unlinking takes away the name while the open descriptor keeps the file alive, so the second open
// can succeed only by finding the existing entry.
TEST_F(OpenFileTableTest, ReusingAnOpenFileNeitherReopensNorRechecksIt) {
  table.SetMaxOpenFiles(4);
  Touch("a");
  Open("a");
  ASSERT_EQ(::unlink("a"), 0);  // a reopen would now fail
  Open("a");
  EXPECT_TRUE(handle.IsOpen());
  EXPECT_EQ(handle.SizeInRecords(), 1);
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(OpenFileTableTest, ReuseStampsTheEntryAsUsed) {
  table.SetMaxOpenFiles(2);
  Touch("a");
  Touch("b");
  Touch("c");
  Open("a");
  Open("b");
  Open("a");
  Open("c");  // "b" is now the older
  EXPECT_EQ(table.OpenNamesForTest(), "c a");
}

TEST_F(OpenFileTableTest, SetMaxOpenFilesZeroChangesNothingAndTwoClosesTheTwoOldest) {
  table.SetMaxOpenFiles(4);
  for (const char* n : {"a", "b", "c", "d"}) Touch(n);
  Open("a");
  Open("b");
  Open("c");
  Open("d");
  Open("b");
  table.SetMaxOpenFiles(0);
  EXPECT_EQ(table.limit(), 4);
  EXPECT_EQ(table.open_count(), 4);
  // By last use the order is a, c, d, b, because "b" was opened a second time. Going from 4 to 2
  // therefore closes "a" and "c".
  table.SetMaxOpenFiles(2);
  EXPECT_EQ(table.limit(), 2);
  EXPECT_EQ(table.OpenNamesForTest(), "d b");
}

TEST_F(OpenFileTableTest, CloseFileOfANameNotOpenIsNothing) {
  table.CloseFile("nothing");
  EXPECT_EQ(table.open_count(), 0);
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(OpenFileTableTest, CloseAllFilesEmptiesTheTable) {
  table.SetMaxOpenFiles(4);
  TextFile t;
  table.RewriteTextFile("out.txt", t);
  // Nothing closes the text file by hand, so the byte expected on disk at the end has to be
  // written out by CloseAllFiles.
  t.Write("x");
  Touch("a");
  Open("a");
  table.CloseAllFiles();
  EXPECT_EQ(table.open_count(), 0);
  EXPECT_FALSE(t.IsOpen());
  EXPECT_EQ(FileBytes("out.txt"), std::vector<std::uint8_t>{'x'});
}

TEST_F(OpenFileTableTest, RewriteUntypedFileEmptiesAnOpenFileAndCreatesItAnew) {
  table.SetMaxOpenFiles(4);
  Touch("a");
  Open("a");
  table.RewriteUntypedFile("a", handle, 512);
  EXPECT_EQ(FileSize("a"), 0);
  EXPECT_EQ(handle.SizeInRecords(), 0);
  std::uint8_t page[512] = {1, 2, 3};
  // Records count from 0, so this seeks past the end of an empty file. Writing record 1 fills
  // bytes 512 to 1023, which makes the size 1024 and the count 2, with record 0 a gap.
  ASSERT_EQ(handle.Seek(1), 0);
  ASSERT_EQ(handle.WriteRecord(page), 0);
  EXPECT_EQ(FileSize("a"), 1024);
  EXPECT_EQ(handle.SizeInRecords(), 2);
}

TEST_F(OpenFileTableTest, RewriteTextFileOnAnOpenNameFlushesItFirst) {
  table.SetMaxOpenFiles(4);
  TextFile first, second;
  table.RewriteTextFile("r.txt", first);
  first.WriteLine("old");
  table.RewriteTextFile("r.txt", second);
  EXPECT_FALSE(first.IsOpen());
  EXPECT_EQ(FileSize("r.txt"), 0);  // flushed by the close, then emptied by the rewrite
  second.WriteLine("new");
  table.CloseFile("r.txt");
  // WriteLine ends a line with CR LF. Had the old text been flushed after the file was emptied,
  // "old" would show up here too.
  std::string expected = "new\r\n";
  EXPECT_EQ(FileBytes("r.txt"), std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

TEST_F(OpenFileTableTest, TextWrittenThroughTheHandleIsFlushedWhenTheTableNeedsTheSlot) {
  TextFile t;
  table.RewriteTextFile("r.txt", t);  // limit 1
  t.Write("hello ");
  t.WriteLine("world");
  Touch("other");
  Open("other");
  EXPECT_FALSE(t.IsOpen());
  std::string expected = "hello world\r\n";
  EXPECT_EQ(FileBytes("r.txt"), std::vector<std::uint8_t>(expected.begin(), expected.end()));
  // Writing through a handle whose file was closed does not abort. The error is kept in the handle
  // until TakeError hands it over and clears it, hence 0 on the second call.
  t.Write("lost");
  EXPECT_EQ(t.TakeError(), EBADF);
  EXPECT_EQ(t.TakeError(), 0);
}

// A text file being written or read is never closed for room while an untyped file can be:
// a long export over many record files keeps its output open to the end.
TEST_F(OpenFileTableTest, TextFilesAreClosedForRoomOnlyWhenNothingElseIsOpen) {
  table.SetMaxOpenFiles(4);
  TextFile out;
  table.RewriteTextFile("out.txt", out);
  // With "out.txt" holding one of four slots, three remain: "d" closes "a", "e" closes "b", the
  // second "a" closes "c" and "f" closes "d". The output is the earliest opened entry throughout
  // and still stays.
  for (const char* name : {"a", "b", "c", "d", "e", "a", "f"}) {
    Touch(name);
    Open(name);
    out.WriteLine(name);
    EXPECT_TRUE(out.IsOpen()) << name;
  }
  EXPECT_EQ(table.open_count(), 4);
  TextFile in;
  PutFileBytes("in.txt", {'x', '\r', '\n'});
  table.OpenTextFile("in.txt", in);  // two text files open; the untyped ones give way
  // Opening "in.txt" already closed "e"; this closes "a" and "f", leaving the two text files.
  table.SetMaxOpenFiles(2);
  EXPECT_TRUE(out.IsOpen());
  EXPECT_TRUE(in.IsOpen());
  Open("a");  // only text files are left to close: the older goes
  EXPECT_FALSE(out.IsOpen());
  EXPECT_TRUE(in.IsOpen());
  // Being closed for room is no error for the handle: its text was written out in full first.
  EXPECT_EQ(out.TakeError(), 0);
  const std::string expected = "a\r\nb\r\nc\r\nd\r\ne\r\na\r\nf\r\n";
  EXPECT_EQ(FileBytes("out.txt"), std::vector<std::uint8_t>(expected.begin(), expected.end()));
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(OpenFileTableTest, LongTextIsWrittenWhole) {
  TextFile t;
  table.RewriteTextFile("big.txt", t);
  std::string line(1000, 'q');
  for (int i = 0; i < 50; ++i) t.WriteLine(line);
  table.CloseFile("big.txt");
  // Each line is 1000 characters plus CR LF, and the total of 50100 bytes is far more than one
  // buffer holds.
  EXPECT_EQ(FileSize("big.txt"), 50 * 1002);
}

TEST_F(OpenFileTableTest, ReadLineTakesEveryKindOfLineEnd) {
  // CR LF counts as one line end, a lone LF or CR as one each. The second CR LF in a row gives an
  // empty line, and the last line counts although nothing ends it.
  std::string text = "one\r\ntwo\nthree\rfour\r\n\r\nlast";
  PutFileBytes("in.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  TextFile t;
  table.OpenTextFile("in.txt", t);
  std::vector<std::string> lines;
  std::string line;
  while (t.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "last"}));
  EXPECT_TRUE(t.AtEnd());
  EXPECT_EQ(t.TakeError(), 0);
}

TEST_F(OpenFileTableTest, LinesLongerThanTheBufferAndACrLfSplitAcrossIt) {
  std::string a(4095, 'a');  // its CR is the buffer's last character, its LF the next one's first
  // Starts at offset 4097 and runs over three buffers. If the LF left over from the first line
  // were not skipped, an empty line would be read in place of this one.
  std::string b(9000, 'b');
  std::string text = a + "\r\n" + b + "\n";
  PutFileBytes("in.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  TextFile t;
  table.OpenTextFile("in.txt", t);
  std::string line;
  ASSERT_TRUE(t.ReadLine(line));
  EXPECT_EQ(line, a);
  ASSERT_TRUE(t.ReadLine(line));
  EXPECT_EQ(line, b);
  EXPECT_FALSE(t.ReadLine(line));
  // A failed read also clears the caller's string, so the previous line does not linger in it.
  EXPECT_TRUE(line.empty());
}

TEST_F(OpenFileTableTest, ReadLinePartGivesALineInPiecesAndEndsItAtItsLineEnd) {
  // Lines of 5, 4 and 6 bytes read 4 at a time; the one of exactly 4 ends in one piece, and a
  // piece's end may fall on the buffer's edge.
  const std::string edge(4094, 'e');
  std::string text = "abcde\r\nfghi\nklmnop\r" + edge + "xy\r\n" + "last";
  PutFileBytes("in.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  TextFile t;
  table.OpenTextFile("in.txt", t);
  std::vector<std::string> pieces;
  std::string piece;
  bool ended = false;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(t.ReadLinePart(piece, 4, ended));
    pieces.push_back(piece + (ended ? "|" : ""));
  }
  // "|" marks a piece that ended its line. "fghi" fills the piece exactly and is still marked at
  // once, so no empty piece follows it.
  EXPECT_EQ(pieces, (std::vector<std::string>{"abcd", "e|", "fghi|", "klmn", "op|", "eeee"}));
  // The long line's pieces, then the last line, which has no line end.
  std::string rest;
  do {
    ASSERT_TRUE(t.ReadLinePart(piece, 4, ended));
    rest += piece;
  } while (!ended);
  // The line is 4096 characters long and its first four were taken above, leaving 4090 e's and
  // "xy". It starts at offset 19, so the piece at offset 4095 straddles the buffer's edge.
  EXPECT_EQ(rest, std::string(4090, 'e') + "xy");
  ASSERT_TRUE(t.ReadLinePart(piece, 100, ended));
  EXPECT_EQ(piece, "last");
  EXPECT_TRUE(ended);
  EXPECT_FALSE(t.ReadLinePart(piece, 100, ended));
  EXPECT_EQ(t.TakeError(), 0);
}

TEST_F(OpenFileTableTest, OpenTextFileAgainKeepsTheReadingPosition) {
  table.SetMaxOpenFiles(4);
  std::string text = "1\n2\n3\n";
  PutFileBytes("in.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  TextFile t;
  table.OpenTextFile("in.txt", t);
  std::string line;
  ASSERT_TRUE(t.ReadLine(line));
  // The name is still open, so the handle goes on where it was; starting over would read "1"
  // again.
  table.OpenTextFile("in.txt", t);
  ASSERT_TRUE(t.ReadLine(line));
  EXPECT_EQ(line, "2");
  // Closing and opening again starts from the first line.
  table.CloseFile("in.txt");
  table.OpenTextFile("in.txt", t);
  ASSERT_TRUE(t.ReadLine(line));
  EXPECT_EQ(line, "1");
}

TEST_F(OpenFileTableTest, ADestroyedHandleIsForgottenByItsEntry) {
  table.SetMaxOpenFiles(4);
  {
    TextFile t;
    table.RewriteTextFile("r.txt", t);
    t.Write("kept");
  }
  // The entry outlives its handle. Closing it must not reach for the destroyed object, nor lose
  // the four bytes written through it.
  table.CloseFile("r.txt");
  EXPECT_EQ(FileSize("r.txt"), 4);
}

// Closed files' descriptors are kept beneath the table; none of that may show.
TEST_F(OpenFileTableTest, AFileReplacedAfterItsCloseIsOpenedAnew) {
  PutFileBytes("a", std::vector<std::uint8_t>(512, 7));
  Touch("b");
  Open("a");
  Open("b");  // closes "a" (limit 1)
  // A descriptor kept from the first open would still lead to the deleted file, with 1 record of
  // 7s. The new file has 2 records of 9s, so the checks below tell them apart.
  ASSERT_EQ(::unlink("a"), 0);
  PutFileBytes("a", std::vector<std::uint8_t>(1024, 9));
  Open("a");
  EXPECT_EQ(handle.SizeInRecords(), 2);
  std::uint8_t page[512];
  ASSERT_EQ(handle.Seek(0), 0);
  ASSERT_EQ(handle.ReadRecord(page), 0);
  EXPECT_EQ(page[0], 9);
}

TEST_F(OpenFileTableTest, AFileDeletedAfterItsCloseCannotBeOpened) {
  Touch("a");
  Touch("b");
  Open("a");
  Open("b");
  ASSERT_EQ(::unlink("a"), 0);
  // The name has to be checked again even if a kept descriptor could still be read.
  ExpectAbort([&] { Open("a"); });
  ASSERT_EQ(console.lines.size(), 5u);
  EXPECT_EQ(console.lines[1], "Operation being performed was a RESET operation");
}

TEST_F(OpenFileTableTest, AFileGrownAfterItsCloseShowsItsNewSize) {
  Touch("a");
  Touch("b");
  Open("a");
  Open("b");
  // Here a kept descriptor still belongs to the right file, but a size remembered from the first
  // open would be 1 record instead of 3.
  PutFileBytes("a", std::vector<std::uint8_t>(3 * 512, 1));  // same file, rewritten in place
  Open("a");
  EXPECT_EQ(handle.SizeInRecords(), 3);
}

TEST_F(OpenFileTableTest, AFileReadInSequenceAmongOthersReadsWhatTheFileHolds) {
  // Read page by page while another file takes its place after every page; halfway it is
  // rewritten in place by someone else while it waits: every read gives the file's bytes.
  std::vector<std::uint8_t> bytes(300 * 512);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i / 512);
  PutFileBytes("a", bytes);
  Touch("b");
  std::uint8_t page[512];
  for (int r = 0; r < 300; ++r) {
    if (r == 150) {
      // Record r held r and now holds 255 - r, both modulo 256. The two can never be equal, as 2r
      // would have to be odd, so bytes read ahead before the change would be caught in every later
      // record.
      for (std::size_t i = 150 * 512; i < bytes.size(); ++i) bytes[i] = std::uint8_t(255 - i / 512);
      PutFileBytes("a", bytes);
    }
    Open("a");
    ASSERT_EQ(handle.Seek(r), 0);
    ASSERT_EQ(handle.ReadRecord(page), 0);
    EXPECT_EQ(page[0], bytes[std::size_t(r) * 512]) << "record " << r;
    Open("b");
  }
}

TEST_F(OpenFileTableTest, CloseAllFilesLeavesNoDescriptorOpen) {
  int before = OpenDescriptors();
  for (const char* n : {"a", "b", "c", "d", "e", "f"}) {
    Touch(n);
    Open(n);
  }
  // With a limit of 1, five of the six files were closed before this call and one is still open.
  // Both kinds must be gone afterwards.
  table.CloseAllFiles();
  EXPECT_EQ(OpenDescriptors(), before);
}

// A file deleted while its descriptor is parked is gone by its name at once; a new file of the
// name is a file of its own, and the parked descriptor's close, done later on a thread of its
// own, leaves no descriptor open once the table has waited for it.
TEST_F(OpenFileTableTest, DeletingAParkedFileFreesItsNameAtOnceAndItsDescriptorSoon) {
  const int before = OpenDescriptors();
  for (const char* n : {"a", "b", "c"}) {
    Touch(n);
    Open(n);  // each closes (parks) the one before: limit 1
  }
  table.DeleteFile("a");
  table.DeleteFile("missing");  // nothing to delete: nothing happens
  EXPECT_FALSE(std::filesystem::exists("a"));
  PutFileBytes("a", std::vector<std::uint8_t>(1024, 9));
  Open("a");
  EXPECT_EQ(handle.SizeInRecords(), 2);
  std::uint8_t page[512];
  ASSERT_EQ(handle.Seek(1), 0);
  ASSERT_EQ(handle.ReadRecord(page), 0);
  EXPECT_EQ(page[0], 9);
  table.CloseAllFiles();
  // Has to come before the count: the deleted file's descriptor is closed on another thread and
  // might otherwise still be counted.
  table.WaitForBackgroundCloses();
  EXPECT_EQ(OpenDescriptors(), before);
}

// ---- The I/O error report ----

struct FailureCase {
  const char* what;
  // Receives the fixture's table and handle and a text file of the test's own; it is expected to
  // end in an abort.
  std::function<void(OpenFileTable&, UntypedFile&, TextFile&)> run;
  // The errno value that the report's first line shows.
  int error;
  const char* word;
  const char* file;
  // The table method the report blames, which is the one that failed and not necessarily the first
  // one called.
  const char* routine;
};

// The parameter is an index into FailureCases().
class IoErrorReportTest : public OpenFileTableTest, public ::testing::WithParamInterface<int> {};

const std::vector<FailureCase>& FailureCases() {
  static const std::vector<FailureCase> cases = {
      {"open a missing file", [](OpenFileTable& t, UntypedFile& h, TextFile&) { t.OpenUntypedFile("missing.dat", h, 512); },
       ENOENT, "RESET", "missing.dat", "OpenUntypedFile"},
      {"create in a missing directory",
       [](OpenFileTable& t, UntypedFile& h, TextFile&) { t.RewriteUntypedFile("nodir/x.dat", h, 512); }, ENOENT,
       "REWRITE", "nodir/x.dat", "RewriteUntypedFile"},
      {"open a missing text file", [](OpenFileTable& t, UntypedFile&, TextFile& x) { t.OpenTextFile("gone.txt", x); },
       ENOENT, "RESET", "gone.txt", "OpenTextFile"},
      {"create a text file in a missing directory",
       [](OpenFileTable& t, UntypedFile&, TextFile& x) { t.RewriteTextFile("nodir/r.txt", x); }, ENOENT, "REWRITE",
       "nodir/r.txt", "RewriteTextFile"},
      {"close a text file that cannot be written",
       [](OpenFileTable& t, UntypedFile&, TextFile& x) {
         // Linux lets this device be opened but fails writes to it with ENOSPC. The line waits in
         // the buffer, so the failure comes up only when CloseFile flushes it.
         t.RewriteTextFile("/dev/full", x);
         x.WriteLine("no room");
         t.CloseFile("/dev/full");
       },
       ENOSPC, "CLOSE", "/dev/full", "CloseFile"},
  };
  return cases;
}

TEST_P(IoErrorReportTest, ShowsFiveLinesWaitsForAKeyAndEnds) {
  const FailureCase& c = FailureCases()[std::size_t(GetParam())];
  SCOPED_TRACE(c.what);
  TextFile text;
  ProgramAbort abort = ExpectAbort([&] { c.run(table, handle, text); });
  EXPECT_EQ(abort.code, 0);
  std::vector<std::string> expected = {
      "Catestrophic I/O error --->> " + std::to_string(c.error),
      std::string("Operation being performed was a ") + c.word + " operation",
      std::string("Error Occurred when attempting to access ") + c.file,
      std::string("Error Occurred in the ") + c.routine + " routine",
      "Press any key to continue",
  };
  EXPECT_EQ(console.lines, expected);
  EXPECT_EQ(console.waits, 1);
  // The failed entry is not left behind for the shutdown to meet again.
  console.lines.clear();
  table.CloseAllFiles();
  EXPECT_TRUE(console.lines.empty());
}

// The range stops before 5 and has to match the number of cases: a case added without raising it
// would not run, and a larger bound would index past the end.
INSTANTIATE_TEST_SUITE_P(Failures, IoErrorReportTest, ::testing::Range(0, 5));

TEST_F(OpenFileTableTest, ReportCutsTheFileNameTo80AndTheRoutineTo50Characters) {
  std::string file(100, 'f');
  std::string routine(60, 'r');
  // The error number is passed in directly, so no file is touched and names of any length can be
  // tried.
  ExpectAbort([&] { table.CheckFileOperation(routine, file, FileOperation::kSeek, 22); });
  ASSERT_EQ(console.lines.size(), 5u);
  EXPECT_EQ(console.lines[0], "Catestrophic I/O error --->> 22");
  EXPECT_EQ(console.lines[1], "Operation being performed was a SEEK operation");
  EXPECT_EQ(console.lines[2], "Error Occurred when attempting to access " + std::string(80, 'f'));
  EXPECT_EQ(console.lines[3], "Error Occurred in the " + std::string(50, 'r') + " routine");
}

TEST_F(OpenFileTableTest, CheckFileOperationReturnsOnSuccess) {
  table.CheckFileOperation("Anything", "x", FileOperation::kRead, 0);
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(OpenFileTableTest, EveryOperationHasItsWord) {
  const char* words[] = {"ASSIGN", "SEEK", "READ", "WRITE", "REWRITE", "RESET", "APPEND", "RENAME", "CLOSE"};
  // Casting 0 to 8 pins the order of the enumerators as well as their words.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(FileOperationWord(FileOperation(i)), words[i]);
}

TEST_F(OpenFileTableTest, DamagedFilesAreReadFailuresWithTheStoresOwnNumber) {
  ProgramAbort abort = ExpectAbort([&] { table.ReportDamagedFile("GetDataRecord", "card.dat"); });
  EXPECT_EQ(abort.code, 0);
  // The abort's reason carries the report too; its first line is compared here.
  EXPECT_EQ(abort.reason.substr(0, abort.reason.find('\n')), "Catestrophic I/O error --->> 1001");
  EXPECT_EQ(console.lines[1], "Operation being performed was a READ operation");
  EXPECT_EQ(console.lines[2], "Error Occurred when attempting to access card.dat");
}

TEST_F(OpenFileTableTest, WithoutAConsoleTheReportStillEndsTheProgram) {
  // Given no console, so the report can be found only in the reason carried by the abort.
  OpenFileTable silent(counter);
  ProgramAbort abort = ExpectAbort([&] { silent.OpenUntypedFile("missing", handle, 512); });
  EXPECT_NE(abort.reason.find("RESET"), std::string::npos);
}

}  // namespace
}  // namespace qb
