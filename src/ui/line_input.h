// LineInput: single questions outside the forms. ReadLine and ReadLineUpper edit one counted
// string in place, ReadInteger reads a 16-bit number within a range, ChooseOption moves a
// highlight over a few words. Every call leaves InputLastKey set to the key that ended it and
// gives back the cursor position and shape it found. The settings below are read on every call;
// the choice and message colours start with the defaults of the screen type the kit reports.
// A call never writes more characters into a counted string than the string holds.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/counted_string.h"
#include "screen/key_codes.h"

namespace qb {

class ScreenKit;

// A set of key codes (one byte each).
class KeySet {
 public:
  KeySet() = default;
  KeySet(std::initializer_list<std::uint8_t> codes) {
    for (std::uint8_t c : codes) bits_.set(c);
  }
  void Add(std::uint8_t code) { bits_.set(code); }
  bool Contains(std::uint8_t code) const { return bits_.test(code); }
  bool operator==(const KeySet&) const = default;

 private:
  std::bitset<256> bits_;
};

class LineInput {
 public:
  static constexpr int kBeepHz = 500;
  static constexpr int kBeepMs = 50;

  explicit LineInput(ScreenKit& kit);
  LineInput(const LineInput&) = delete;
  LineInput& operator=(const LineInput&) = delete;

  // Settings.
  std::uint8_t PadChar = 250;       // shown in the field beyond the text (a centred dot)
  bool EscAllowed = true;           // Esc and the right button end without a result
  bool BeepOn = true;               // refused keys beep
  bool InsertMode = false;          // each edit starts inserting (true) or overtyping
  bool CursorAtStart = false;       // the cursor starts on the first position, else after the text
  bool EmptyNumberAccepted = true;  // an empty number field ends the number input unchanged
  bool NumbersRightAligned = false; // after a number input the number is redrawn right-aligned
  bool ZeroShownBlank = true;       // a number input starting at 0 starts with an empty field
  int MessageLine = 0;              // number messages; 0 = below the input (above on line 25)
  // Keys that end an input or a choice at once. A code of 128..255 counts only as the
  // extended key or mouse event of that code, never as a typed character of the PC set.
  KeySet InputTerminators{keys::kEnter, keys::kLeftButton};
  std::uint8_t FieldText = 0, FieldBack = 7;
  std::uint8_t PromptText = 15, PromptBack = 0;
  std::uint8_t ChoiceHighText, ChoiceHighBack;  // the highlighted word of a choice
  std::uint8_t ChoiceText, ChoiceBack;          // the other words
  std::uint8_t MessageText, MessageBack;        // number error messages

  // The key that ended the last input or choice.
  std::uint8_t InputLastKey = 0;

  // Edits text at (x, y) after the prompt, in a field of max_length columns (at most the
  // string's capacity and 80). Every character 32..255 may be typed. Enter, the left button and
  // the other terminators except Esc store the edit; Esc leaves the text as it was. The frame
  // style is accepted for the callers' sake; no frame is drawn.
  template <std::size_t N>
  void ReadLine(int x, int y, int max_length, std::string_view prompt, int frame_style,
                CountedString<N>& text) {
    (void)frame_style;
    std::string s = text.str();
    ReadText(x, y, Limit(max_length, N), prompt, s, Kind::Text);
    text.assign(s);
  }

  // As ReadLine, but the text is upper-cased (in the caller's string) before the edit starts and
  // every typed letter a..z is taken as its capital.
  template <std::size_t N>
  void ReadLineUpper(int x, int y, int max_length, std::string_view prompt, int frame_style,
                     CountedString<N>& text) {
    (void)frame_style;
    UpperInPlace(text);
    std::string s = text.str();
    ReadText(x, y, Limit(max_length, N), prompt, s, Kind::Upper);
    text.assign(s);
  }

  // Edits a number until a valid one within minimum..maximum is entered (it is stored), the
  // field is left empty (with EmptyNumberAccepted) or the input is cancelled (number unchanged).
  // A maximum of 0 means 32767; a minimum not below the maximum means -32768.
  void ReadInteger(int x, int y, int max_length, std::string_view prompt, int frame_style,
                   std::int16_t& number, int minimum, int maximum);

  // Shows the words (separated by blanks; "_" shows as a blank; a leading "^" lists them one
  // below the other) and moves a highlight over them. choice (1-based) starts on its word and
  // receives the highlighted word's number whatever key ended the choice. With fewer than two
  // words it returns at once, leaving InputLastKey as it was.
  void ChooseOption(int x, int y, std::string_view prompt, std::string_view words, int& choice);

 private:
  enum class Kind { Text, Upper, Number };
  struct Field {
    int x, y, width;  // where the input field lies after the position corrections
  };

  static int Limit(int max_length, std::size_t capacity) {
    return max_length > static_cast<int>(capacity) ? static_cast<int>(capacity) : max_length;
  }
  template <std::size_t N>
  static void UpperInPlace(CountedString<N>& text) {
    for (std::size_t i = 1; i <= text.size(); ++i)
      if (text.bytes[i] >= 'a' && text.bytes[i] <= 'z') text.bytes[i] -= 'a' - 'A';
  }

  void ReadText(int x, int y, int max_length, std::string_view prompt, std::string& text, Kind kind);
  Field Place(int x, int y, int max_length, std::string_view prompt);
  // The line editor: true when the edit was stored into text.
  bool Edit(const Field& f, std::string& text, Kind kind);
  // The text being edited, the cursor's position in it (1-based) and the insert mode.
  struct EditState {
    std::string buf;
    int pos;
    bool insert;
    int max;
  };
  enum class EditStep { kGoOn, kAccept, kCancel };
  // An extended key or mouse event that is not a terminator; a typed key.
  EditStep EditExtendedKey(EditState& e, std::uint8_t key);
  EditStep EditTypedKey(EditState& e, std::uint8_t key, Kind kind);
  void ShowInsertMode(bool insert);
  void Redraw(const Field& f, const std::string& text, Kind kind);
  bool IsTerminator(std::uint8_t key, bool extended) const;
  void Beep();

  ScreenKit& kit_;
};

}  // namespace qb
