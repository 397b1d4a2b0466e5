/*
 * Writes chosen cards to a text file, one line a card, and reads cards in from a comma delimited
 * one, asking the user for what it needs on the way. An export settles scope, order and file name
 * before it writes, and the new file replaces an old one only when complete. An import senses the
 * character set, checks the first line, backs up the card file, has the user match fields to
 * members and then stores a card for each line. Its steps share their results through members such
 * as from_utf8_, field_map_, last_stored_ and stop_, so they must run in the order ImportCards
 * gives them.
 */
#include "exchange/card_exchange.h"

#include <cerrno>
#include <optional>
#include <string_view>

#include "exchange/exchange_context.h"
#include "formats/export_line.h"
#include "formats/quoted_line.h"
#include "formats/record_limits.h"
#include "exchange/scrolling_text.h"
#include "platform/atomic_file.h"
#include "platform/dos_path.h"
#include "platform/program_end.h"
#include "platform/utf8.h"
#include "formats/member_text.h"
#include "screen/key_codes.h"
#include "ui/file_output_question.h"
#include "ui/message_box.h"
#include "ui/utilities.h"
#include "ui/window_guard.h"
#include "ui/yes_no_question.h"

namespace qb {
namespace {

using namespace keys;

// The keys that end a question when no letter is a shortcut. AskExportScope adds letters of its
// own and puts this set back afterwards.
const KeySet kPlainTerminators{kEnter, kEsc, kRightButton, kLeftButton};

bool Cancelled(std::uint8_t key) { return IsCancel(key); }

// The sort-order bar's entries and the index each one scans.
constexpr std::string_view kOrderWords = "^Last_Name Company City State Zip_Code Code Note";
// Matched by position with kOrderWords: choice 1 (Last_Name) is entry 0, choice 7 (Note) entry 6.
// A new order needs a word there, an index here and a higher bound in AskExportOrder.
constexpr CardIndex kOrderIndexes[] = {CardIndex::LName,   CardIndex::Company, CardIndex::City, CardIndex::State,
                                       CardIndex::ZipCode, CardIndex::Code,    CardIndex::Notes};

constexpr std::string_view kDefaultExportName = "QDRDATA.txt";
constexpr int kNameLength = 35;

}  // namespace

// Both directions start here. The field map goes back to all zeros, which Convert reads as "no
// field", and the pick list is set up for MapFields. The colour scheme is chosen here too, so
// callers fetch theirs after this call.
void CardExchange::Prepare() {
  field_map_.fill(0);
  choices_ = ImportChoiceList();
  PickList& pick = app_.pick;
  pick.TopLine = 5;
  pick.VisibleRows = 15;
  pick.EscAllowed = true;
  pick.HotColour = 14;
  pick.HighlightBack = 5;
  app_.ChooseColourScheme();
  const ColourScheme& s = app_.scheme();
  app_.kit.OpenWindow(20, 10, 60, 14, s.MessageText, s.MessageBack, 7);
  app_.kit.PutCentred(12, s.MessageText, s.MessageBack, "Please Wait a Moment.");
  app_.kit.Refresh();
  app_.cardfile.FlushAll();
  app_.kit.CloseWindow();
}

// ---- Export ----

int CardExchange::AskExportScope() {
  LineInput& in = app_.input;
  const ColourScheme& s = app_.scheme();
  // The letters end the question at once, without Enter.
  in.InputTerminators = KeySet{kEnter, kEsc, kRightButton, kLeftButton, 'A', 'a', 'T', 't'};
  in.InputLastKey = 0;
  int scope_choice = 1;
  {
    WindowGuard window(app_.kit, 20, 10, 60, 14, s.PromptText, s.PromptBack, 7);
    in.ChooseOption(23, 12, "Export : ", "(A)ll_cards (T)agged_cards", scope_choice);
    in.InputTerminators = kPlainTerminators;
  }
  // The last key goes before the highlighted entry: with the bar on entry 1, T still gives 2.
  // Enter and the left button take scope_choice as it stands.
  switch (in.InputLastKey) {
    case kEsc: case kRightButton: return 0;
    case 'A': case 'a': return 1;
    case 'T': case 't': return 2;
    default: return scope_choice;
  }
}

// Gives 0 when cancelled, else 1 to 7, the place in kOrderWords; the caller takes 1 off for
// kOrderIndexes, so 3 (City) becomes entry 2.
int CardExchange::AskExportOrder() {
  ScreenKit& kit = app_.kit;
  LineInput& in = app_.input;
  const ColourScheme& s = app_.scheme();
  int order = 1;
  {
    WindowGuard window(kit, 20, 8, 60, 18, s.PromptText, s.PromptBack, 7);
    kit.PutText(23, 15, s.PromptText, s.PromptBack, "* Press ESC to Abort *");
    in.InputTerminators = kPlainTerminators;
    in.InputLastKey = 0;
    in.ChooseOption(28, 10, "Sort in Order by :   ", kOrderWords, order);
  }
  if (Cancelled(in.InputLastKey)) return 0;
  // A choice out of range falls back to the first order, which keeps the caller's index inside the
  // table.
  return order < 1 || order > 7 ? 1 : order;
}

// The name passed in is offered as the text to edit and is replaced only when the question is not
// cancelled. Whether a file can be made under it is found out later, by the create step of
// ExportCards.
bool CardExchange::AskExportName(std::string& name) {
  LineInput& in = app_.input;
  const ColourScheme& s = app_.scheme();
  CountedString<kNameLength> typed;
  typed.assign(name);
  {
    WindowGuard window(app_.kit, 10, 10, 70, 14, s.PromptText, s.PromptBack, 7);
    in.InputLastKey = 0;
    in.ReadLineUpper(12, 12, kNameLength, "Enter the File Name: ", 0, typed);
  }
  if (Cancelled(in.InputLastKey)) return false;
  name = WithoutSpaces(typed.view());
  return true;
}

void CardExchange::WriteExport(CardList& cards, AtomicFile& out, const std::string& name) {
  const ColourScheme& s = app_.scheme();
  Notice notice(app_.kit, 20, 9, 60, 15, s.MessageText, s.MessageBack, {{11, "Writing to File"}, {13, "Please Wait"}});
  // The cards go out in the order of the list. An exception thrown in this loop leaves before
  // ExportCards reaches Commit, so the file under the final name is not replaced.
  for (RecordNumber r : cards) {
    // One record serves for all cards, so it is emptied before each is read.
    card_.Clear();
    app_.cardfile.GetCard(r, card_);
    // Changes only the copy in card_; nothing here stores it back.
    FormatForExport(card_);
    // A failed write is a run-time error: the program ends, with no message of the export's.
    if (!out.Write(ExportLine(card_)) || !out.Write("\r\n"))
      throw ProgramAbort{out.error(), "run-time error writing " + name};
  }
}

void CardExchange::ExportCards() {
  ScreenKit& kit = app_.kit;
  CardFile& cardfile = app_.cardfile;
  Prepare();
  const ColourScheme& s = app_.scheme();
  // The scope holds the cards by tag, sorted holds them by index, and cards takes what both have
  // in common.
  CardList scope = cardfile.NewList(), sorted = cardfile.NewList(), cards = cardfile.NewList();

  const int scope_choice = AskExportScope();
  if (scope_choice == 0) return;
  {
    Notice notice(kit, 20, 10, 60, 14, s.MessageText, s.MessageBack, {{12, "Locating Cards"}});
    // The flag is true for tagged cards only, false for all.
    cardfile.ListByTag(scope_choice == 2, scope);
  }

  const int order = AskExportOrder();
  if (order == 0) return;
  {
    Notice notice(kit, 20, 10, 60, 14, s.MessageText, s.MessageBack, {{12, "Sorting Cards"}});
    cardfile.ListInOrder(kOrderIndexes[order - 1], sorted);
  }
  // ListInOrder knows nothing of tags and ListByTag nothing of the chosen order, so the two lists
  // are made apart and brought together here.
  cardfile.Intersect(sorted, scope, cards);

  // Tested before the name is asked for, so an export of nothing touches no file.
  if (cards.Empty()) {
    card_.Clear();
    ShowMessage(app_, {20, 9, 60, 15, s.ErrorText, s.ErrorBack,
                       {{11, "There are no Cards to Export!"}, {13, "Press any key to continue."}}, 10000});
    return;
  }

  // Used for the first question here and handed to ConfirmFileOutput as well, for asking again.
  auto ask_name = [this](std::string& name) { return AskExportName(name); };
  std::string name(kDefaultExportName);
  if (!ask_name(name)) return;

  // The export is written whole: a failed one leaves the old file as it was. A file new to
  // the folder takes the card file's permission bits.
  AtomicFile out;
  // Opens the output and reports a failure as a Status instead of throwing, so that
  // ConfirmFileOutput can deal with it. On success the captured file stays open for WriteExport.
  const auto create = [&out](std::string_view file) -> Status {
    const std::optional<std::string> path = HostPath(file);
    // A name that maps to no path of the host has no system error of its own, so it is given the
    // one for a missing medium.
    if (!path) return {Status::Kind::kCreateFailed, "cannot create " + std::string(file), ENOMEDIUM};
    if (!out.Open(*path, HostPath(kCardDataFile).value_or(std::string(kCardDataFile))))
      return {Status::Kind::kCreateFailed, "cannot create " + std::string(file), out.error()};
    return {};
  };
  if (!ConfirmFileOutput(app_, name, create, ask_name)) return;

  WriteExport(cards, out, name);
  // Bytes still buffered are written out before Commit. A disk that turns out full only now ends
  // the program while the old file is still in place.
  if (!out.Flush()) throw ProgramAbort{out.error(), "run-time error writing " + name};
  // The name is taken over only at this point, so a failure is reported as one of renaming.
  if (!out.Commit()) cardfile.CheckFileOperation("ExportCards", name, FileOperation::kRename, out.error());

  if (FileExists(name))
    ShowMessage(app_, {20, 9, 60, 15, s.MessageText, s.MessageBack,
                       {{11, "Export Complete"}, {13, "Press any key to continue."}}});
}

// ---- Import ----

bool CardExchange::ImportCards() {
  // Returns whether the indexes have to be rebuilt, since cards are added without their keys. The
  // answer starts as yes and is taken back at the end when no card was stored.
  ScreenKit& kit = app_.kit;
  Prepare();
  stop_ = false;
  last_stored_ = 0;
  lines_processed_ = 0;
  rebuild_ = true;
  const ColourScheme& s = app_.scheme();

  if (kit.IsColourScreen()) kit.OpenWindow(4, 3, 77, 23, s.ListingText, s.ListingBack, 7);
  else kit.OpenWindow(4, 3, 77, 23, s.PromptText, s.PromptBack, 7);
  app_.util.FlushKeyboard();

  std::string name;
  TextFile in;
  // The comma operator puts SenseImportText between the two questions: CheckImportFile reads its
  // line through ReadImportLine, which needs from_utf8_ and at_first_line_ already set.
  if (AskImportFile(name) && (SenseImportText(name), CheckImportFile(name, in))) {
    // Done before the fields are matched, so a backup is made even when the user then cancels.
    BackUpCardFile();
    // The check has used up the first line. The file is opened anew so that this line becomes a
    // card too, and at_first_line_ is set again so that a UTF-8 mark is once more taken off.
    app_.cardfile.CloseFile(name);
    app_.cardfile.OpenTextFile(name, in);
    at_first_line_ = true;
    if (MapFields()) {
      Convert(name, in);
      if (!stop_) ShowSummary();
    }
  }

  // Still 0 after a cancelled question, a refused file or a first line with too few fields. An
  // import stopped later has stored cards and keeps the rebuild.
  if (last_stored_ == 0) rebuild_ = false;
  kit.CloseWindow();
  return rebuild_;
}

// False when cancelled or when the file does not exist; a missing file is reported but not asked
// for again.
bool CardExchange::AskImportFile(std::string& name) {
  ScreenKit& kit = app_.kit;
  LineInput& in = app_.input;
  const ColourScheme& s = app_.scheme();
  kit.OpenWindow(10, 10, 70, 14, s.PromptText, s.PromptBack, 7);
  CountedString<kNameLength> typed;
  in.InputLastKey = 0;
  in.ReadLine(12, 12, kNameLength, "Enter file to Import: ", 0, typed);
  kit.CloseWindow();
  if (Cancelled(in.InputLastKey)) return false;
  name = WithoutSpaces(typed.view());

  if (!FileExists(name)) {
    app_.util.Beep();
    kit.OpenWindow(20, 9, 60, 15, s.ErrorText, s.ErrorBack, 7);
    kit.PutCentred(11, s.ErrorText, s.ErrorBack, "That file is not found!");
    kit.PutCentred(13, s.ErrorText, s.ErrorBack, "Press any key to return");
    kit.ReadKeyCode();
    kit.CloseWindow();
    return false;
  }
  return true;
}

namespace {

// The byte order mark some programs put before UTF-8 text. Left in place it would become part of
// the first field.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// The most of one line an import reads in (formats/record_limits.h), and the pieces the rest
// and the first look at the file are read in.
constexpr std::size_t kLongestLine = RecordLimits::kLongest;
constexpr std::size_t kLinePiece = 65536;

bool HasNonAscii(std::string_view text) {
  // The cast matters where char is signed: the byte 0xE9 would be -23 there and never reach 0x80.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace

// Reads one line, ready to be split into fields: without the mark, in PC characters and cut to
// length. Both callers pass over the result, as read errors are checked inside and Convert tests
// for the end itself.
bool CardExchange::ReadImportLine(const std::string& name, TextFile& in, std::string& line) {
  bool ended = false;
  const bool got = in.ReadLinePart(line, kLongestLine, ended);
  app_.cardfile.CheckFileOperation("ImportCards", name, FileOperation::kRead, in.TakeError());
  // A line is cut to 255 characters below: of a longer one than kLongestLine the rest is read
  // over, so that no line takes more memory than that.
  for (std::string rest; !ended;) {
    // Each piece overwrites the one before and is dropped; the loop only moves the file on to the
    // next line.
    in.ReadLinePart(rest, kLinePiece, ended);
    app_.cardfile.CheckFileOperation("ImportCards", name, FileOperation::kRead, in.TakeError());
  }
  // Before the conversion, while the mark is still its three UTF-8 bytes.
  if (at_first_line_ && line.starts_with(kUtf8Mark)) line.erase(0, kUtf8Mark.size());
  at_first_line_ = false;
  if (from_utf8_) line = CardTextConverter().ToPc(line);
  // Cut after the conversion, as the limit counts PC characters of one byte. A line of 200
  // two-byte letters is 400 bytes in UTF-8, but fits once each has become one byte; cutting first
  // could also split a letter.
  if (line.size() > QuotedLine::kMaxLength) line.resize(QuotedLine::kMaxLength);
  return got;
}

void CardExchange::SenseImportText(const std::string& name) {
  // UTF-8 only when every line is well-formed UTF-8 and some line holds more than ASCII: a
  // file in the PC character set or another 8-bit set is almost never well-formed UTF-8.
  TextFile in;
  app_.cardfile.OpenTextFile(name, in);
  bool valid = true, beyond_ascii = false;
  std::string piece;
  bool first = true;
  // One malformed line settles the matter, so the rest of the file is not read.
  while (valid && !in.AtEnd()) {
    // A line is looked at a piece at a time, however long it is.
    Utf8Check line;
    bool ended = false;
    for (bool start = true; !ended; start = false) {
      in.ReadLinePart(piece, kLinePiece, ended);
      app_.cardfile.CheckFileOperation("ImportCards", name, FileOperation::kRead, in.TakeError());
      // The mark is itself beyond ASCII. Were it counted, a file of plain ASCII behind a mark
      // would be taken for one that needs converting.
      if (first && start && piece.starts_with(kUtf8Mark)) piece.erase(0, kUtf8Mark.size());
      // One check takes in all pieces of a line and is asked for its verdict only at the line's
      // end, as a piece may stop in the middle of a character.
      line.Add(piece);
      beyond_ascii = beyond_ascii || HasNonAscii(piece);
    }
    first = false;
    valid = line.Valid();
  }
  app_.cardfile.CheckFileOperation("ImportCards", name, FileOperation::kRead, in.TakeError());
  app_.cardfile.CloseFile(name);
  // Plain ASCII reads the same either way and is left unconverted.
  from_utf8_ = valid && beyond_ascii;
  at_first_line_ = true;
}

// Judges the file by its first line alone. When it passes, the file is left open behind that line,
// and the caller has to start over.
bool CardExchange::CheckImportFile(const std::string& name, TextFile& in) {
  ScreenKit& kit = app_.kit;
  const ColourScheme& s = app_.scheme();
  app_.cardfile.OpenTextFile(name, in);
  std::string first;
  ReadImportLine(name, in, first);
  if (IsCommaDelimited(first)) return true;
  app_.util.Beep();
  kit.OpenWindow(15, 9, 65, 15, s.ErrorText, s.ErrorBack, 7);
  kit.PutCentred(11, s.ErrorText, s.ErrorBack, "The import file is not a Comma Delimited file!");
  kit.PutCentred(13, s.ErrorText, s.ErrorBack, "Aborting Import procedure");
  kit.WaitKeyOrTimeout(10000);
  kit.CloseWindow();
  return false;
}

void CardExchange::BackUpCardFile() {
  ScreenKit& kit = app_.kit;
  const ColourScheme& s = app_.scheme();
  // A card file only just created holds nothing to back up.
  if (app_.cardfile.CreateCardDataIfMissing()) return;
  kit.OpenWindow(20, 10, 60, 14, s.MessageText, s.MessageBack, 7);
  kit.PutCentred(12, s.MessageText, s.MessageBack, "Creating Backup file");
  kit.Refresh();
  const Status copied = CopyFile(kCardDataFile, kCardBackupFile);
  // A card file that cannot be read to its end is a run-time error: the program ends there.
  if (copied.kind() == Status::Kind::kReadFailed) throw ProgramAbort{copied.system_error(), copied.message()};
  kit.CloseWindow();
  if (copied.ok()) return;
  // Without a backup no import takes place: the exception leaves ImportCards before any card is
  // added.
  for (int i = 0; i < 3; ++i) app_.util.Beep();
  kit.OpenWindow(20, 9, 60, 15, s.ErrorText, s.ErrorBack, 7);
  kit.PutCentred(11, s.ErrorText, s.ErrorBack, "*** Backup failed ***");
  kit.PutCentred(13, s.ErrorText, s.ErrorBack, "Halting program!");
  kit.Refresh();
  kit.Delay(3000);
  throw ProgramAbort{copied.system_error(), "Backup failed: " + copied.message()};
}

// Fills field_map_ from entry 1 up; entry 0 is not used. With choices 5 and 2 and then the start
// of the conversion, entry 1 is 5, entry 2 is 2, and entries 3 to 13 keep the 0 from Prepare.
// After 13 fields the conversion starts without being asked for.
bool CardExchange::MapFields() {
  ScreenKit& kit = app_.kit;
  PickList& pick = app_.pick;
  const ColourScheme& s = app_.scheme();
  for (int k = 1; k < 14; ++k) {
    app_.util.FlushKeyboard();
    kit.PutCentred(4, s.ListingText, s.ListingBack, "Data Import");
    kit.PutText(7, 9, s.PromptText, s.PromptBack, "What is Field # " + std::to_string(k) + " ");
    kit.PutText(7, 10, s.PromptText, s.PromptBack, "of the Import File?");
    kit.PutCentredBetween(52, 75, 9, s.ListingText, s.ListingBack, "highlight your selection");
    kit.PutCentredBetween(52, 75, 10, s.ListingText, s.ListingBack, "and press enter");
    kit.PutCentredBetween(52, 75, 12, s.ListingText, s.ListingBack, "press \"Esc\" to cancel");
    kit.PutCentredBetween(52, 75, 13, s.ListingText, s.ListingBack, "program");
    pick.PickFromList(choices_, kImportChoices);
    if (Cancelled(pick.PickLastKey)) {
      kit.OpenWindow(20, 9, 60, 15, s.MessageText, s.MessageBack, 7);
      kit.PutCentred(11, s.MessageText, s.MessageBack, "Program Canceled");
      kit.PutCentred(13, s.MessageText, s.MessageBack, "press any key to return");
      kit.ReadKeyCode();
      kit.CloseWindow();
      return false;
    }
    if (pick.PickChoice == kChoiceStartConversion) break;
    field_map_[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(pick.PickChoice);
  }
  return true;
}

// Called by Convert with its window still open. It closes that window as well as its own, so
// Convert must return straight away without closing it again. With stop_ set, ImportCards leaves
// out the summary.
void CardExchange::TooManyFields() {
  ScreenKit& kit = app_.kit;
  const ColourScheme& s = app_.scheme();
  app_.util.Beep();
  app_.util.Beep();
  kit.OpenWindow(10, 9, 70, 15, s.ErrorText, s.ErrorBack, 7);
  kit.PutCentred(11, s.ErrorText, s.ErrorBack, "You chose more fields than are in the import file!");
  kit.PutCentred(13, s.ErrorText, s.ErrorBack, "Aborting Import Procedure");
  kit.WaitKeyOrTimeout(10000);
  kit.CloseWindow();
  kit.CloseWindow();  // the conversion window
  // Cards stored from the lines before stay in card.dat; the rebuild that follows a run that
  // stored any (last_stored_ not 0) puts them in the indexes.
  stop_ = true;
}

void CardExchange::Convert(const std::string& name, TextFile& in) {
  ScreenKit& kit = app_.kit;
  const ColourScheme& s = app_.scheme();
  // The cards stored from the file are committed a batch at a time, the last once they are all
  // written.
  CardFile::Batches batches(app_.cardfile);
  kit.OpenWindow(15, 4, 65, 23, s.ListingText, s.ListingBack, 7);
  ScrollingText shown(kit, 17, 5, 63, 20, s.ListingText, s.ListingBack);
  std::string line, field;
  bool held_back = false;
  while (!in.AtEnd()) {
    // Takes up an error met when the end was tested, before the line is counted.
    app_.cardfile.CheckFileOperation("ImportCards", name, FileOperation::kRead, in.TakeError());
    ++lines_processed_;
    // The record is shared by all lines: a member no field is mapped to would otherwise keep the
    // value from the line before.
    EmptyMembers(card_);
    ReadImportLine(name, in, line);
    QuotedLine fields(line);
    for (int k = 1; k <= 13; ++k) {
      const std::uint8_t choice = field_map_[static_cast<std::size_t>(k)];
      // An entry of 0 takes no field from the line. With 3 fields mapped and 5 in the line, the
      // last two are left unread.
      if (choice == 0) continue;
      // With 3 fields mapped and 2 in the line, this fails at the third and ends the whole import.
      // The unfinished card is not stored, as that happens only after the loop.
      if (!fields.NextField(field)) {
        batches.Finish();  // the cards of the lines before stay
        TooManyFields();
        return;
      }
      StoreImportField(choice, field, card_);
    }
    // The card gets no index entries here, which is why ImportCards asks its caller for a rebuild.
    last_stored_ = app_.cardfile.AddCardWithoutKeys(card_);
    batches.Step();
    for (const std::string& text : ImportedCardLines(card_)) shown.WriteLine(text);
    // At most 20 pictures a second: the lines go by far faster than they can be read.
    held_back = !kit.RefreshAtMost20PerSecond();
  }
  if (held_back) kit.Refresh();  // the last card stored
  // The loop can also end on a read error, so the error is checked once more before the import
  // counts as complete.
  app_.cardfile.CheckFileOperation("ImportCards", name, FileOperation::kRead, in.TakeError());
  kit.CloseWindow();

  kit.OpenWindow(20, 9, 60, 15, s.MessageText, s.MessageBack, 7);
  kit.PutCentred(11, s.MessageText, s.MessageBack, "Please Wait");
  kit.PutCentred(13, s.MessageText, s.MessageBack, "Writing Data to File");
  kit.Refresh();
  app_.cardfile.FlushAll();
  batches.Finish();
  // From here on this is the highest record number of the card file, no longer the number of the
  // last card added. ImportCards only asks whether it is 0.
  last_stored_ = app_.cardfile.LastRecordNumber();
  kit.CloseWindow();
  app_.util.FlushKeyboard();
}

// Reached only by an import that was not stopped, so the lines processed are also the cards it
// added. Importing 40 lines into a file of 100 cards shows 40 and 140.
void CardExchange::ShowSummary() {
  ScreenKit& kit = app_.kit;
  const ColourScheme& s = app_.scheme();
  kit.OpenWindow(10, 7, 70, 15, s.MessageText, s.MessageBack, 7);
  kit.PutCentred(9, s.MessageText, s.MessageBack, "Your data has been converted.");
  kit.PutCentred(10, s.MessageText, s.MessageBack, " " + std::to_string(lines_processed_) + " records were processed.");
  // The cards card.dat holds, not its highest record number: records freed by deleted cards
  // are no cards.
  kit.PutCentred(11, s.MessageText, s.MessageBack,
                 " There are " + std::to_string(app_.cardfile.CountCards()) + " records in your data file");
  kit.PutCentred(13, s.MessageText, s.MessageBack, "press any key to continue");
  kit.ReadKeyCode();
  kit.CloseWindow();
}

}  // namespace qb
