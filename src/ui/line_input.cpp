/*
 * Reads text, 16-bit numbers and menu choices from the keyboard at a given place on the screen.
 * Text and numbers share one path: Place draws the prompt and fits the field on the line, Edit
 * runs the key loop on a private copy, and Redraw shows the value that resulted. Choosing an
 * option has its own loop with a moving highlight. Both loops obey InputTerminators and EscAllowed
 * and leave the ending key in InputLastKey, and the cursor is put back as it was found.
 */
#include "ui/line_input.h"

#include <algorithm>
#include <vector>

#include "screen/key_codes.h"
#include "screen/screen_kit.h"
#include "screen/strings.h"

namespace qb {
namespace {

using namespace keys;

std::uint8_t Upper(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c; }

// Puts back a cursor as it was found, hidden or shaped.
void RestoreCursor(ScreenKit& kit, const CursorState& saved) {
  kit.PlaceCursor(saved.x, saved.y);
  if (saved.hidden) kit.CursorHidden();
  else kit.SetCursorShape(saved.start, saved.end);
}

// A 16-bit signed number: an optional sign and at least one digit, nothing else.
bool ParseInt16(const std::string& text, long& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // 32768 must pass here so that -32768 can be read; stopping above it also keeps v from
    // overflowing on long input. A positive 32768 is turned down after the sign is applied.
    if (v > 32768) return false;
  }
  if (negative) v = -v;
  if (v > 32767) return false;
  value = v;
  return true;
}

struct Word {
  int position;      // 1-based place of its first character in the list
  std::string shown; // underscores as blanks
};

}  // namespace

LineInput::LineInput(ScreenKit& kit) : kit_(kit) {
  bool colour = kit.IsColourScreen();
  ChoiceHighText = colour ? 0 : 15;
  ChoiceHighBack = colour ? 7 : 0;
  ChoiceText = 7;
  ChoiceBack = 0;
  MessageText = colour ? 12 : 15;
  MessageBack = 0;
}

void LineInput::Beep() {
  if (!BeepOn) return;
  kit_.Sound(kBeepHz, kBeepMs);
  kit_.Silence();
}

bool LineInput::IsTerminator(std::uint8_t key, bool extended) const {
  // A typed character may share its code with a special key: 132 is both a letter of the PC set
  // and the right button, so codes from 128 up count only when extended.
  return InputTerminators.Contains(key) && (key < 128 || extended);
}

LineInput::Field LineInput::Place(int x, int y, int max_length, std::string_view prompt) {
  int plen = static_cast<int>(prompt.size());
  if (y < 1 || y > kScreenLines) y = 2;
  if (x == 0) x = 2;
  // Shifts prompt and field left together when they would not fit: x 70 with a prompt of 10 and a
  // field of 10 becomes 60, so the field covers columns 70 to 79.
  if (x + plen + max_length + 1 >= 82) x = 81 - (plen + max_length + 1);
  kit_.PutText(x, y, PromptText, PromptBack, prompt);
  Field f{x + plen, y, max_length};
  if (f.x < 1 || f.x > kScreenCols) f.x = 1;
  if (f.x + f.width - 1 > kScreenCols) f.x = kScreenCols + 1 - f.width;
  return f;
}

void LineInput::ReadText(int x, int y, int max_length, std::string_view prompt, std::string& text, Kind kind) {
  CursorState saved = kit_.cursor();
  Field f = Place(x, y, std::clamp(max_length, 1, kScreenCols), prompt);
  // The result can be ignored: a cancelled edit leaves text as it was, and Redraw then wipes the
  // abandoned typing from the screen.
  Edit(f, text, kind);
  Redraw(f, text, kind);
  RestoreCursor(kit_, saved);
}

void LineInput::ShowInsertMode(bool insert) { insert ? kit_.CursorHalfBlock() : kit_.CursorUnderline(); }

LineInput::EditStep LineInput::EditExtendedKey(EditState& e, std::uint8_t key) {
  const int len = static_cast<int>(e.buf.size());
  switch (key) {
    case kRightButton:
      if (EscAllowed) return EditStep::kCancel;
      Beep();
      break;
    case kMouseUp:
    case kMouseDown:
      break;
    case kLeft:
    case kMouseLeft:
      if (e.pos > 1) --e.pos;
      break;
    case kRight:
    case kMouseRight:
      // The cursor stops one past the text or on the last position, whichever comes first, which
      // keeps pos - 1 a valid place to insert.
      if (e.pos < e.max && e.pos <= len) ++e.pos;
      break;
    case kLeftButton:
      return EditStep::kAccept;
    case kAltD:
      e.buf.clear();
      e.pos = 1;
      break;
    case kHome:
      e.pos = 1;
      break;
    case kEnd:
      if (e.pos < e.max) e.pos = std::min(len + 1, e.max);
      break;
    case kIns:
      // Switches this edit alone; the next one starts from InsertMode again.
      e.insert = !e.insert;
      ShowInsertMode(e.insert);
      break;
    case kDel:
      if (e.pos <= len) e.buf.erase(static_cast<std::size_t>(e.pos - 1), 1);
      break;
    default:
      Beep();
  }
  return EditStep::kGoOn;
}

LineInput::EditStep LineInput::EditTypedKey(EditState& e, std::uint8_t key, Kind kind) {
  const int len = static_cast<int>(e.buf.size());
  if (key == kEsc) {
    if (EscAllowed) return EditStep::kCancel;
    Beep();
    return EditStep::kGoOn;
  }
  if (key == kBackspace) {
    if (e.pos > 1) {
      --e.pos;
      e.buf.erase(static_cast<std::size_t>(e.pos - 1), 1);
    }
    return EditStep::kGoOn;
  }
  if (key == kEnter) return EditStep::kAccept;
  if (key < 32) return EditStep::kGoOn;  // Tab and the other control codes
  // A sign is taken at the first position only. This filters single keys, so a lone sign or an
  // empty text can still reach ParseInt16.
  bool accepted = kind != Kind::Number || (key >= '0' && key <= '9') ||
                  ((key == '+' || key == '-') && e.pos == 1);
  if (!accepted) {
    Beep();
    return EditStep::kGoOn;
  }
  const char c = static_cast<char>(key);
  if (e.insert) {
    if (len >= e.max) return EditStep::kGoOn;  // a full buffer takes nothing more, silently
    e.buf.insert(static_cast<std::size_t>(e.pos - 1), 1, c);
  } else if (e.pos <= len) {
    e.buf[static_cast<std::size_t>(e.pos - 1)] = c;
  } else {
    e.buf.push_back(c);
  }
  // On the last position the cursor stays put, so in overtype mode further characters replace the
  // last one.
  if (e.pos < e.max) ++e.pos;
  return EditStep::kGoOn;
}

bool LineInput::Edit(const Field& f, std::string& text, Kind kind) {
  const int max = f.width;
  // A text longer than the field is cut to its width here, and the cut version is what an accepted
  // edit starts from and stores.
  EditState e{text.substr(0, static_cast<std::size_t>(max)), 0, InsertMode, max};
  e.pos = CursorAtStart ? 1 : std::min(static_cast<int>(e.buf.size()) + 1, max);
  ShowInsertMode(e.insert);
  for (;;) {
    kit_.PutText(f.x, f.y, FieldText, FieldBack, PadRight(e.buf, max, static_cast<char>(PadChar)));
    kit_.PlaceCursor(f.x + e.pos - 1, f.y);
    std::uint8_t key = kit_.ReadKeyCode();
    bool ext = kit_.LastKeyExtended();
    if (kind == Kind::Upper && !ext) key = Upper(key);

    // Terminators come before the editing keys, so a key in the set ends the edit whatever else it
    // does, and Esc in the set cancels even with EscAllowed off.
    if (IsTerminator(key, ext)) {
      InputLastKey = key;
      if (key == kEsc) return false;
      text = e.buf;
      return true;
    }
    const EditStep step = ext ? EditExtendedKey(e, key) : EditTypedKey(e, key, kind);
    if (step == EditStep::kGoOn) continue;
    InputLastKey = key;
    if (step == EditStep::kCancel) return false;
    text = e.buf;
    return true;
  }
}

void LineInput::Redraw(const Field& f, const std::string& text, Kind kind) {
  std::string shown = text.substr(0, static_cast<std::size_t>(f.width));
  const char pad = static_cast<char>(PadChar);
  shown = (kind == Kind::Number && NumbersRightAligned) ? PadLeft(shown, f.width, pad) : PadRight(shown, f.width, pad);
  kit_.PutText(f.x, f.y, FieldText, FieldBack, shown);
}

void LineInput::ReadInteger(int x, int y, int max_length, std::string_view prompt, int frame_style,
                            std::int16_t& number, int minimum, int maximum) {
  (void)frame_style;
  CursorState saved = kit_.cursor();
  // A maximum of 0 stands for 32767, and a minimum not below the maximum falls back to -32768.
  // With 5 and 0 the range is 5 to 32767.
  if (maximum == 0) maximum = 32767;
  if (minimum >= maximum) minimum = -32768;
  int start = number;
  if (start < minimum || start > maximum) start = minimum;
  const std::string start_text = (start == 0 && ZeroShownBlank) ? std::string() : IntToText(start);
  std::string text = start_text;
  Field f = Place(x, y, std::clamp(max_length, 1, kScreenCols), prompt);
  const int message_line = MessageLine != 0 ? MessageLine : (f.y >= kScreenLines ? f.y - 1 : f.y + 1);
  for (;;) {
    bool stored = Edit(f, text, Kind::Number);
    Redraw(f, text, Kind::Number);
    // With EscAllowed off a cancelled edit does not leave the loop here; the text as it stood is
    // checked like any other.
    if ((!stored && EscAllowed) || (text.empty() && EmptyNumberAccepted)) break;
    long value = 0;
    std::string message;
    if (!ParseInt16(text, value)) {
      message = "Invalid number - press any key to resume";
    } else if (value < minimum || value > maximum) {
      message = "Error value must be in the range " + IntToText(minimum) + " to " + IntToText(maximum) +
                " - press any key to resume";
    } else {
      number = static_cast<std::int16_t>(value);
      break;
    }
    Beep();
    std::uint8_t key = 0;
    kit_.ShowMessageGetKey(1, message_line, MessageText, MessageBack, CentreText(message, kScreenCols), key);
    // A rejected text stays for correction; Esc at the message brings back the starting text
    // instead.
    if (key == kEsc && !kit_.LastKeyExtended()) text = start_text;
  }
  RestoreCursor(kit_, saved);
}

void LineInput::ChooseOption(int x, int y, std::string_view prompt, std::string_view words, int& choice) {
  bool vertical = !words.empty() && words.front() == '^';
  if (vertical) words.remove_prefix(1);
  std::vector<Word> list;
  for (std::size_t i = 0; i < words.size();) {
    if (words[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t end = words.find(' ', i);
    if (end == std::string_view::npos) end = words.size();
    // For (Y)es (N)o the positions are 1 and 7; with x at 43 after the prompt the words stand at
    // columns 43 and 49, spaced as in the list.
    Word w{static_cast<int>(i) + 1, std::string(words.substr(i, end - i))};
    std::replace(w.shown.begin(), w.shown.end(), '_', ' ');
    list.push_back(std::move(w));
    i = end;
  }
  const int n = static_cast<int>(list.size());
  // With fewer than two words nothing is drawn or read, and choice and InputLastKey keep their
  // values.
  if (n < 2) return;
  CursorState saved = kit_.cursor();
  if (choice < 1 || choice > n) choice = 1;
  if (!prompt.empty()) {
    kit_.PutText(x, y, PromptText, PromptBack, prompt);
    x += static_cast<int>(prompt.size());
  }
  auto column = [&](int i) { return vertical ? x : x + list[static_cast<std::size_t>(i - 1)].position - 1; };
  auto line = [&](int i) { return vertical ? y + i - 1 : y; };
  auto draw = [&](int i, bool high) {
    kit_.PutText(column(i), line(i), high ? ChoiceHighText : ChoiceText, high ? ChoiceHighBack : ChoiceBack,
                 list[static_cast<std::size_t>(i - 1)].shown);
  };
  for (int i = 1; i <= n; ++i) draw(i, false);
  kit_.CursorUnderline();
  std::uint8_t key = 0;
  for (;;) {
    draw(choice, true);
    kit_.PlaceCursor(column(choice), line(choice));
    key = kit_.ReadKeyCode();
    bool ext = kit_.LastKeyExtended();
    if (!ext) key = Upper(key);
    // A terminator leaves the highlight where it is, so a caller that offers letters must look at
    // InputLastKey, not at choice alone. The set must hold the accepting key, since Enter has no
    // meaning of its own in this loop.
    if (IsTerminator(key, ext)) break;
    int next = choice;
    bool cancel = false;
    if (!ext && (key == kTab || key == kSpace)) {
      // Wraps around: of 3 words, 3 % 3 + 1 gives 1. Mouse movement below stops at the ends
      // instead.
      next = choice % n + 1;
    } else if (!ext && key == kEsc) {
      cancel = EscAllowed;
    } else if (ext) {
      switch (key) {
        case kRight:
        case kDown:
          next = choice % n + 1;
          break;
        case kShiftTab:
        case kUp:
        case kLeft:
          next = choice == 1 ? n : choice - 1;
          break;
        case kRightButton:
          cancel = EscAllowed;
          break;
        case kMouseUp:
          if (vertical && choice > 1) next = choice - 1;
          break;
        case kMouseDown:
          if (vertical && choice < n) next = choice + 1;
          break;
        case kMouseLeft:
          if (!vertical && choice > 1) next = choice - 1;
          break;
        case kMouseRight:
          if (!vertical && choice < n) next = choice + 1;
          break;
        default:
          break;
      }
    }
    // choice keeps the word last highlighted, not the one passed in, so InputLastKey is what tells
    // a cancel from an acceptance.
    if (cancel) break;
    if (next != choice) {
      draw(choice, false);
      choice = next;
    }
  }
  InputLastKey = key;
  RestoreCursor(kit_, saved);
}

}  // namespace qb
