// FormEngine: data-entry forms. A form table is up to 40 text fields, each at a fixed screen
// position, bound to a CountedString of the caller and shaped by a picture (ui/form_picture.h).
// Process_Input lets the user type into the current field, moves between fields along the links
// the caller gave (up, down, previous, next), writes each field back into its variable when the
// user leaves it, and returns on the finish key (F10), Esc, the right button, a link of 0 or a
// hook's request. Up to 10 tables exist at once; exactly one is current and every routine except
// Create_Tables, Activate_Table and Dispose_Tables acts on it.
//
// A field never writes more characters into its variable than the variable holds: the input
// length is the number of input positions of the picture, but not more than the capacity.
// Bound variables must outlive the table (the engine keeps a pointer to them).
//
// Misuse of the routines is a programming error: the numbered message is written at column 1 of
// line 12 in black on light grey, a key is awaited, and ProgramAbort{kExitCode, message} thrown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/counted_string.h"

namespace qb {

class ScreenKit;

// Sees every key of Process_Input first, with the current field number and a redisplay request
// of 0. It may change the key (0 = no key), name another field to move to, or ask for a
// redisplay: 1 = reload and redraw the current field, 2 = all fields, 99 = all fields and end
// the edit. It may run an edit of another table if it makes its own table current again.
using KeyHook = std::function<void(std::uint8_t& key, int& field, int& redisplay)>;

// Settings of a table that no routine sets; callers may change them on the current table.
struct FormTableSettings {
  bool BeepOn = true;              // error beeps (750 Hz, 150 ms)
  std::uint8_t PadChar = 250;      // shown in input positions beyond the text
  int PromptLine = 24;             // line of the Alt+E question
  bool InsertMode = true;          // typed characters insert (true) or overtype
  std::uint8_t FinishKey = 196;    // F10: stores the current field and ends the edit
};

class FormEngine {
 public:
  static constexpr int kExitCode = 10;
  static constexpr int MaxTables = 10;
  static constexpr int MaxInputFields = 40;
  static constexpr int kMaxText = 80;  // characters of a field's text and of its picture
  static constexpr int kBeepHz = 750;
  static constexpr int kBeepMs = 150;
  // Field option bits of Set_Field_Options.
  static constexpr int kBlankAllowed = 1;
  static constexpr int kAdvanceWhenFull = 16;

  explicit FormEngine(ScreenKit& kit);
  ~FormEngine();
  FormEngine(const FormEngine&) = delete;
  FormEngine& operator=(const FormEngine&) = delete;

  // The key that ended the last key processed by Process_Input: 196 after F10, 27 after Esc,
  // 132 after the right button. Callers may write it.
  std::uint8_t Last_Key = 0;

  // Size in bytes of the largest block of memory still free; Error 2 is raised when a table or
  // field record would not fit. Unset: memory is not checked beforehand.
  std::function<long()> LargestFreeBlock;

  void Create_Tables(int count);
  void Activate_Table(int n);
  void Create_Fields(int count);
  void Set_Field_Options(int bits);
  void Set_Field_Colours(int highlight_fg, int highlight_bg, int normal_fg, int normal_bg, int prompt_fg,
                         int prompt_bg);
  void Allow_Escape(bool allowed);
  void Add_Field(int id, int up, int down, int previous, int next, int x, int y);
  template <std::size_t N>
  void String_Field(int id, CountedString<N>& variable, std::string_view picture) {
    BindField(id, variable.data(), N, picture);
  }
  void Assign_Key_Hook(KeyHook hook);
  void Display_All_Fields();
  void Process_Input(int start_field);
  void Dispose_fields();
  void Dispose_Tables();

  // The settings of the current table.
  FormTableSettings& TableSettings();
  int CurrentTable() const { return current_table_; }
  // The current field of the current table (the field the last edit ended on).
  int CurrentField();

 private:
  struct Field;
  struct Table;

  void BindField(int id, std::uint8_t* variable, std::size_t capacity, std::string_view picture);
  [[noreturn]] void Fatal(int number, long value = 0, long value2 = 0);
  void RequireTables();       // Error 14 unless the current table exists
  Table& Current();           // the current table, after RequireTables
  Field& CheckedField(int id);  // the ID check
  void CheckMemory(long required);

  // Drawing and the text of fields.
  void DrawField(const Table& t, const Field& f, bool highlight);
  void PlaceScreenCursor(const Field& f);
  void Reload(Field& f);
  void Store(Field& f);
  static void PlaceAtEnd(Field& f);
  static int CursorColumn(const Field& f);
  static void CursorLeft(Field& f);
  static void CursorRight(Field& f);
  void DisplayAll(Table& t);

  // One edit.
  void ProcessKey(int table, bool& ended);
  void Act(Table& t, std::uint8_t key, bool extended, bool& ended);
  void CharacterEntry(Table& t, Field& f, std::uint8_t key);
  void MoveTo(Table& t, int target, bool& ended);
  void EraseAll(Table& t);
  void SetCursorShape(const Table& t);
  void Beep(const Table& t);

  ScreenKit& kit_;
  std::vector<std::unique_ptr<Table>> tables_;
  int current_table_ = 1;
  bool tables_created_ = false;
  int default_options_ = kBlankAllowed;
  bool just_entered_ = false;
};

}  // namespace qb
