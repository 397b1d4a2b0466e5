/*
 * Runs data-entry forms whose fields are placed, linked and bound to the caller's counted strings,
 * then edited key by key. A field holds a working copy of its variable: Reload fills it, typing
 * changes the copy alone, and Store writes it back when the field is left or finished.
 * Process_Input loops over ProcessKey, which lets the hook see the key first, then moves, finishes
 * or passes the key to Act, and redraws the field. Fields must be created before they are placed,
 * bound or edited; otherwise Fatal reports the misuse and throws.
 */
#include "ui/form_engine.h"

#include <algorithm>

#include "platform/program_end.h"
#include "screen/key_codes.h"
#include "screen/screen_kit.h"
#include "screen/strings.h"
#include "ui/form_picture.h"

namespace qb {
namespace {

using namespace keys;

}  // namespace

struct FormEngine::Field {
  int up = 0, down = 0, previous = 0, next = 0;  // 0: moving this way ends the edit
  int x = 0, y = 0;                              // the picture's first character
  int cursor_position = 1;  // 1-based index into the text where the next character goes; the
                            // cursor column follows from it and is kept while elsewhere
  int input_length = 0;     // most characters the text can hold
  std::string text;         // at most kMaxText, without the picture's literals
  std::string picture;      // at most kMaxText
  bool blank_allowed = false;
  bool advance_when_full = false;
  bool bound = false;       // the options are copied on the first binding only
  std::uint8_t* variable = nullptr;  // the caller's counted string: length byte, then characters
  std::size_t capacity = 0;
};

struct FormEngine::Table {
  std::vector<Field> fields;  // fields 1..count at index 0..count-1
  int highlight_fg = 15, highlight_bg = 1;
  int normal_fg = 1, normal_bg = 7;
  int prompt_fg = 14, prompt_bg = 4;
  int count = MaxInputFields;
  int current = 1;
  bool esc_allowed = true;
  bool fields_created = false;
  bool displayed = false;
  FormTableSettings settings;
  KeyHook hook;  // empty: a hook that does nothing

  // Ids start at 1 while the vector starts at 0, and nothing is checked here: callers pass an id
  // already tested against count.
  Field& At(int id) { return fields[static_cast<std::size_t>(id - 1)]; }
};

FormEngine::FormEngine(ScreenKit& kit) : kit_(kit) {}
FormEngine::~FormEngine() = default;

// ---- fatal errors

void FormEngine::Fatal(int number, long value, long value2) {
  std::string n = IntToText(value);
  std::string message;
  switch (number) {
    case 1:
      message = "Error 1: Invalid value of " + n + " in Create_Fields with a MaxInputFields of " +
                IntToText(MaxInputFields);
      break;
    case 2:
      message = "Error 2 : Insufficient Memory on Heap. Available " + n + ". Required " + IntToText(value2);
      break;
    case 3: message = "Error 3 : Field operation not allowed before before Create_Fields"; break;
    case 4: message = "Error 4 : Field ID: " + n + " out of range"; break;
    case 6: message = "Error 6 : Invalid X or Y value defined in Add_Field ID: " + n; break;
    case 10: message = "Error 10 : Cannot Dispose_fields, no fields exist"; break;
    case 12: message = "Error 12 : Use Create_Tables before Activate_Table"; break;
    case 13: message = "Error 13 : Cannot Activate_Table - Table outside range"; break;
    case 14: message = "Error 14 : call Create_Tables or Create_Fields first"; break;
    default: message = "Aborting"; break;
  }
  kit_.PutText(1, 12, 0, 7, message);
  try {
    kit_.ReadKeyCode();  // the user sees the message until a key comes
  } catch (const ProgramAbort&) {
    // The input ended while waiting: the program ends all the same, for this reason.
  }
  throw ProgramAbort{kExitCode, message};
}

// Dispose_Tables leaves tables_created_ true, so the size test is what raises Error 14 afterwards;
// it also catches a current number beyond a newly made, shorter list.
void FormEngine::RequireTables() {
  if (!tables_created_ || current_table_ < 1 || current_table_ > static_cast<int>(tables_.size())) Fatal(14);
}

FormEngine::Table& FormEngine::Current() {
  RequireTables();
  return *tables_[static_cast<std::size_t>(current_table_ - 1)];
}

FormEngine::Field& FormEngine::CheckedField(int id) {
  Table& t = Current();
  if (!t.fields_created) Fatal(3);
  if (id < 1 || id > t.count) Fatal(4, id);
  return t.At(id);
}

void FormEngine::CheckMemory(long required) {
  if (!LargestFreeBlock) return;
  long available = LargestFreeBlock();
  if (available < required) Fatal(2, available, required);
}

// ---- defining tables and fields

void FormEngine::Create_Tables(int count) {
  // A count outside 1..MaxTables leaves the existing tables alone. New ones are built aside, so
  // Error 2 halfway does not destroy the old list. The current number is not reset: with table 3
  // active, Create_Tables(2) must be followed by Activate_Table.
  if (count >= 1 && count <= MaxTables) {
    std::vector<std::unique_ptr<Table>> created;
    for (int i = 0; i < count; ++i) {
      CheckMemory(static_cast<long>(sizeof(Table)));
      created.push_back(std::make_unique<Table>());
    }
    tables_ = std::move(created);
  }
  tables_created_ = true;
}

void FormEngine::Activate_Table(int n) {
  if (!tables_created_) Fatal(12);
  if (n < 1 || n > static_cast<int>(tables_.size())) Fatal(13);
  current_table_ = n;
}

void FormEngine::Create_Fields(int count) {
  if (!tables_created_) Create_Tables(1);
  if (count < 1 || count > MaxInputFields) Fatal(1, count);
  Table& t = Current();
  std::vector<Field> fields;
  for (int i = 0; i < count; ++i) {
    CheckMemory(static_cast<long>(sizeof(Field)));
    fields.emplace_back();
  }
  t.fields = std::move(fields);
  t.count = count;
  t.current = 1;
  t.fields_created = true;
  t.displayed = false;
}

void FormEngine::Set_Field_Options(int bits) {
  if (!tables_created_) Fatal(14);
  // The bits are kept by the engine, not by a table, and BindField copies them at a field's first
  // binding, so they must be set before it.
  default_options_ = bits;
}

void FormEngine::Set_Field_Colours(int highlight_fg, int highlight_bg, int normal_fg, int normal_bg,
                                   int prompt_fg, int prompt_bg) {
  Table& t = Current();
  t.highlight_fg = highlight_fg;
  t.highlight_bg = highlight_bg;
  t.normal_fg = normal_fg;
  t.normal_bg = normal_bg;
  t.prompt_fg = prompt_fg;
  t.prompt_bg = prompt_bg;
}

void FormEngine::Allow_Escape(bool allowed) { Current().esc_allowed = allowed; }

void FormEngine::Add_Field(int id, int up, int down, int previous, int next, int x, int y) {
  Field& f = CheckedField(id);
  if (x < 1 || x > kScreenCols || y < 1 || y > kScreenLines) Fatal(6, id);
  const int count = Current().count;
  auto link = [count](int& slot, int value) {
    // A link outside 0..count is dropped and the earlier value stays; in a new field that is 0,
    // which ends the edit.
    if (value >= 0 && value <= count) slot = value;
  };
  link(f.up, up);
  link(f.down, down);
  link(f.previous, previous);
  link(f.next, next);
  f.x = x;
  f.y = y;
}

void FormEngine::BindField(int id, std::uint8_t* variable, std::size_t capacity, std::string_view picture) {
  Field& f = CheckedField(id);
  f.variable = variable;
  f.capacity = capacity;
  Reload(f);
  f.picture = std::string(picture.substr(0, kMaxText));
  // The picture ##/## has 4 input positions: with capacity 10 the length is 4, with capacity 3 it
  // is 3.
  f.input_length = std::min(InputPositionCount(f.picture), static_cast<int>(capacity));
  if (!f.bound) {
    f.blank_allowed = (default_options_ & kBlankAllowed) != 0;
    f.advance_when_full = (default_options_ & kAdvanceWhenFull) != 0;
    f.bound = true;
  }
  PlaceAtEnd(f);
}

void FormEngine::Assign_Key_Hook(KeyHook hook) { Current().hook = std::move(hook); }

void FormEngine::Dispose_fields() {
  Table& t = Current();
  if (!t.fields_created) Fatal(10);
  // Assigning a fresh table also resets colours, settings, hook and escape permission; the table
  // itself remains and can take new fields.
  t = Table{};
}

void FormEngine::Dispose_Tables() {
  if (!tables_created_) Fatal(14);
  tables_.clear();
}

FormTableSettings& FormEngine::TableSettings() { return Current().settings; }

int FormEngine::CurrentField() { return Current().current; }

// ---- field text, cursor and drawing

void FormEngine::Reload(Field& f) {
  if (!f.variable) return;
  // The length byte is the caller's and is not relied on alone: 200 with a capacity of 30 copies
  // 30 characters.
  std::size_t n = std::min<std::size_t>({f.variable[0], f.capacity, static_cast<std::size_t>(kMaxText)});
  f.text.assign(reinterpret_cast<const char*>(f.variable + 1), n);
}

void FormEngine::Store(Field& f) {
  if (!f.variable) return;
  std::size_t n = std::min(f.text.size(), f.capacity);
  f.variable[0] = static_cast<std::uint8_t>(n);
  std::copy_n(f.text.begin(), n, f.variable + 1);
}

void FormEngine::PlaceAtEnd(Field& f) {
  // The cursor goes one past the text, but not beyond the last input position: with length 10, 3
  // characters give 4 and 10 give 10. Length 0 still gives 1.
  f.cursor_position = std::max(1, std::min(static_cast<int>(f.text.size()) + 1, f.input_length));
}

int FormEngine::CursorColumn(const Field& f) {
  // With ##/## at x 20, position 3 is index 3, hence column 23, past the slash. A position the
  // picture lacks falls back to its last input position, or to x if it has none.
  int index = InputPositionIndex(f.picture, f.cursor_position);
  if (index < 0) index = InputPositionIndex(f.picture, InputPositionCount(f.picture));
  return f.x + std::max(index, 0);
}

void FormEngine::CursorLeft(Field& f) {
  if (f.cursor_position > 1) --f.cursor_position;
}

void FormEngine::CursorRight(Field& f) {
  // The cursor may stand at most one past the text, so no gaps can be typed: 3 characters in a
  // field of 10 stop it at 4.
  if (static_cast<int>(f.text.size()) >= f.cursor_position && f.cursor_position < f.input_length)
    ++f.cursor_position;
}

void FormEngine::DrawField(const Table& t, const Field& f, bool highlight) {
  if (f.picture.empty()) return;
  kit_.PutText(f.x, f.y, highlight ? t.highlight_fg : t.normal_fg, highlight ? t.highlight_bg : t.normal_bg,
               RenderPicture(f.picture, f.text, static_cast<char>(t.settings.PadChar)));
}

void FormEngine::PlaceScreenCursor(const Field& f) { kit_.PlaceCursor(CursorColumn(f), f.y); }

// Reads the variables again, so text not yet stored is lost from bound fields. Nothing is
// highlighted here; during an edit ProcessKey highlights the current field afterwards.
void FormEngine::DisplayAll(Table& t) {
  for (Field& f : t.fields) {
    Reload(f);
    PlaceAtEnd(f);
    DrawField(t, f, false);
  }
  t.displayed = true;
}

void FormEngine::Display_All_Fields() { DisplayAll(Current()); }

void FormEngine::SetCursorShape(const Table& t) {
  t.settings.InsertMode ? kit_.CursorUnderline() : kit_.CursorFullBlock();
}

void FormEngine::Beep(const Table& t) {
  if (!t.settings.BeepOn) return;
  kit_.Sound(kBeepHz, kBeepMs);
  kit_.Silence();
}

// ---- the edit

void FormEngine::Process_Input(int start_field) {
  Table& t = Current();
  if (!t.fields_created) Fatal(3);
  // A table already shown is not reloaded: a variable the caller changed since then needs
  // Display_All_Fields, or the old copy is edited and stored over it.
  if (!t.displayed) DisplayAll(t);
  if (start_field < 1 || start_field > t.count) start_field = 1;
  t.current = start_field;
  DrawField(t, t.At(t.current), true);
  PlaceScreenCursor(t.At(t.current));
  just_entered_ = true;
  SetCursorShape(t);
  // The edit keeps to its own table even while a hook runs an edit of another one.
  const int table = current_table_;
  bool ended = false;
  while (!ended) ProcessKey(table, ended);
}

void FormEngine::ProcessKey(int table, bool& ended) {
  // Looks the table up again by number, because a hook may create or dispose of tables and leave
  // an earlier reference dangling.
  auto tab = [&]() -> Table& {
    if (table > static_cast<int>(tables_.size())) Fatal(14);  // a hook disposed of the tables
    return *tables_[static_cast<std::size_t>(table - 1)];
  };
  const int remembered = tab().current;
  std::uint8_t key = kit_.ReadKeyCode();
  const bool extended = kit_.LastKeyExtended();

  int field = tab().current;
  int redisplay = 0;
  // The hook is copied before the call, so it can replace itself or drop its table while it is
  // running.
  if (KeyHook hook = tab().hook) hook(key, field, redisplay);
  Table& t = tab();
  switch (redisplay) {
    case 1: {
      Field& f = t.At(t.current);
      Reload(f);
      PlaceAtEnd(f);
      DrawField(t, f, true);
      break;
    }
    case 2:
      DisplayAll(t);
      break;
    case 99:
      DisplayAll(t);
      ended = true;
      break;
    default:
      break;
  }
  // The move comes before the key is acted on, so a key the hook leaves in place works on the new
  // field; a hook that wants the move alone sets the key to 0.
  if (!ended && field != t.current && field >= 0 && field <= t.count) MoveTo(t, field, ended);

  if (!ended && key == t.settings.FinishKey) {
    Field& f = t.At(t.current);
    // Other fields were stored when the user left them, so storing this one completes the form. An
    // empty field that must be filled keeps the edit going.
    if (!f.text.empty() || f.blank_allowed) {
      Store(f);
      ended = true;
    } else {
      Beep(t);
    }
  }
  if (key != 0 && !ended) Act(t, key, extended, ended);

  Field& f = t.At(t.current);
  DrawField(t, f, true);
  PlaceScreenCursor(f);
  // Moves on after the last character: in a field of 3 holding 2, the third leaves size and cursor
  // at 3 and the test holds. just_entered_ stops a refused first key from pushing the user out of
  // a field that was already full.
  if (!ended && !just_entered_ && f.advance_when_full && f.cursor_position == f.input_length &&
      static_cast<int>(f.text.size()) == f.input_length && t.settings.InsertMode && key >= 32 && key <= 126)
    MoveTo(t, f.next, ended);

  just_entered_ = t.current != remembered;
  Last_Key = key;
}

void FormEngine::Act(Table& t, std::uint8_t key, bool extended, bool& ended) {
  Field& f = t.At(t.current);
  if (extended) {
    switch (key) {
      case kRightButton:
        // Ending here, as with Esc, skips Store, so the variable keeps what was last stored.
        if (t.esc_allowed) ended = true;
        else Beep(t);
        break;
      case kLeftButton: case kMouseRight: case kCtrlRight: MoveTo(t, f.next, ended); break;
      case kShiftTab: case kCtrlLeft: case kMouseLeft: MoveTo(t, f.previous, ended); break;
      case kUp: case kMouseUp: MoveTo(t, f.up, ended); break;
      case kDown: case kMouseDown: MoveTo(t, f.down, ended); break;
      case kLeft: CursorLeft(f); break;
      case kRight: CursorRight(f); break;
      case kHome: f.cursor_position = 1; break;
      case kEnd: PlaceAtEnd(f); break;
      case kDel:
        if (f.cursor_position <= static_cast<int>(f.text.size()))
          f.text.erase(static_cast<std::size_t>(f.cursor_position - 1), 1);
        break;
      case kIns:
        t.settings.InsertMode = !t.settings.InsertMode;
        SetCursorShape(t);
        break;
      case kAltD:
        // Unlike Del and Backspace this reaches the variable at once, so ending with Esc does not
        // bring the text back.
        f.text.clear();
        Store(f);
        PlaceAtEnd(f);
        break;
      case kAltE: EraseAll(t); break;
      default: Beep(t); break;
    }
    return;
  }
  switch (key) {
    case kEsc:
      if (t.esc_allowed) ended = true;
      else Beep(t);
      break;
    case kBackspace:
      if (f.cursor_position > 1) {
        // Steps back first, then deletes under the cursor: ABC with the cursor at 4 moves to 3 and
        // loses the C.
        CursorLeft(f);
        if (f.cursor_position <= static_cast<int>(f.text.size()))
          f.text.erase(static_cast<std::size_t>(f.cursor_position - 1), 1);
      }
      break;
    case kTab:
    case kEnter:
      MoveTo(t, f.next, ended);
      break;
    default:
      if (key >= 32) CharacterEntry(t, f, key);
      break;  // other control codes are ignored
  }
}

void FormEngine::CharacterEntry(Table& t, Field& f, std::uint8_t key) {
  int index = InputPositionIndex(f.picture, f.cursor_position);
  std::uint8_t c = key;
  // An index below 0 means there is no input position to type into and must be caught before the
  // picture is indexed. PictureAccepts puts the character to store in c, which may differ from the
  // key.
  if (index < 0 || !PictureAccepts(f.picture[static_cast<std::size_t>(index)], key, c)) {
    Beep(t);
    return;
  }
  just_entered_ = false;
  const auto at = static_cast<std::size_t>(f.cursor_position - 1);
  if (t.settings.InsertMode) {
    if (static_cast<int>(f.text.size()) < f.input_length) {
      f.text.insert(at, 1, static_cast<char>(c));
      CursorRight(f);
    } else if (f.input_length == 1) {
      f.text.assign(1, static_cast<char>(c));
    } else {
      Beep(t);
    }
    return;
  }
  if (at < f.text.size()) f.text.erase(at, 1);
  f.text.insert(at, 1, static_cast<char>(c));
  CursorRight(f);
}

void FormEngine::MoveTo(Table& t, int target, bool& ended) {
  Field& f = t.At(t.current);
  // An empty field that must be filled holds the user whatever the direction, even when the link
  // would end the edit.
  if (f.text.empty() && !f.blank_allowed) {
    Beep(t);
    return;
  }
  Store(f);
  DrawField(t, f, false);
  if (target == 0) {
    ended = true;
    return;
  }
  t.current = target;
  Field& to = t.At(target);
  DrawField(t, to, true);
  PlaceScreenCursor(to);
}

void FormEngine::EraseAll(Table& t) {
  Beep(t);
  std::uint8_t key = 0;
  kit_.ShowMessageGetKey(1, t.settings.PromptLine, t.prompt_fg, t.prompt_bg,
                         CentreText("Erase all entries!  Are you sure? (Y/N)", kScreenCols), key);
  if (key != 'Y' && key != 'y') return;
  // The variables must be emptied before DisplayAll, which reloads the fields from them and would
  // otherwise bring the old texts back.
  for (Field& f : t.fields) {
    f.text.clear();
    Store(f);
    PlaceAtEnd(f);
  }
  DisplayAll(t);
  t.current = 1;
}

}  // namespace qb
