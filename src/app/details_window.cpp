/*
 * Shows a contact's details in a window and lets the user edit them from the keyboard. Run works
 * on a copy of the contact: keys move current_ or edit the copy, F10 writes the copy back if
 * something changed, and Esc drops it. The lines shown carry indexes into the copy, so lines_ is
 * rebuilt after each edit. Moving keys may push current_ out of range, because the loop brings it
 * and first_ back before it draws.
 */
#include "app/details_window.h"

#include <algorithm>

#include "formats/vcard_card.h"
#include "platform/counted_string.h"
#include "screen/key_codes.h"
#include "screen/screen_kit.h"
#include "ui/line_input.h"
#include "ui/utilities.h"
#include "ui/window_guard.h"
#include "ui/yes_no_question.h"

namespace qb {

namespace {

constexpr std::string_view kKeyLine = "Ins Add  Enter Change  Del Delete  P Preferred  F10 Keep  Esc Leave";
constexpr std::string_view kEmptyLine = "No details for this card yet: Ins adds one.";

// The highlight of the current line: the list colours of the pick list.
std::uint8_t HighText(const ScreenKit& kit) { return kit.IsColourScreen() ? 15 : 0; }
std::uint8_t HighBack(const ScreenKit& kit) { return kit.IsColourScreen() ? 4 : 7; }

}  // namespace

// Whether the text holds Greek or Cyrillic letters (U+0370..U+03FF, U+0400..U+04FF,
// U+1F00..U+1FFF), which the PC set has only some of.
namespace {
bool OtherScript(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // Lead bytes CD to D3 cover U+0340 to U+04FF. CD followed by a byte below B0 is a combining
    // mark before U+0370 and is left out. So Greek alpha (CE B1) counts, while "é" (C3 A9) does
    // not.
    if (b >= 0xCD && b <= 0xD3 && !(b == 0xCD && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xB0))
      return true;
    // U+1F00 to U+1FFF runs from E1 BC 80 to E1 BF BF, so the second byte settles it.
    if (b == 0xE1 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0xBC &&
        static_cast<unsigned char>(utf8[i + 1]) <= 0xBF)
      return true;
  }
  return false;
}
}  // namespace

std::string DetailsWindow::Shown(std::string_view utf8, std::size_t width) {
  // Latin text as typed; a word of another script spelled whole in the capitals a card
  // stores it in, never as a mixture of the few letters of it the PC set has and others.
  std::string pc = OtherScript(utf8) ? imported_.ToPc(utf8) : text_.ToPc(utf8);
  for (char& c : pc)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  // Cut after the conversion, when one byte is one column. Cutting the UTF-8 text could split a
  // character and would count bytes instead of columns.
  if (pc.size() > width) pc.resize(width);
  return pc;
}

void DetailsWindow::Draw(std::string_view title) {
  ScreenKit& kit = d_.kit;
  const ColourScheme& s = d_.scheme();
  kit.DrawFrame(kLeft, kTop, kRight, kBottom, s.FrameColour, s.ListingBack, 1);
  // " Details: " and the closing blank take 11 characters, so with 14 held back the heading stays
  // at least 3 short of kRight - kLeft and leaves the frame's corners alone.
  const std::string heading =
      title.empty() ? std::string(" Details ") : " Details: " + std::string(title.substr(0, kRight - kLeft - 14)) + " ";
  kit.PutCentredBetween(kLeft, kRight, kTop, s.TitleText, s.ListingBack, heading);
  kit.ClearArea(kLeft + 1, kTop + 1, kRight - 1, kBottom - 1, s.ListingText, s.ListingBack);
  if (lines_.empty()) kit.PutText(kLabelColumn, kFirstRow, s.ListingText, s.ListingBack, kEmptyLine);
  for (int row = 0; row < kRows; ++row) {
    const int i = first_ + row;
    if (i >= static_cast<int>(lines_.size())) break;
    const DetailLine& line = lines_[static_cast<std::size_t>(i)];
    const bool high = i == current_;
    const std::uint8_t fg = high ? HighText(kit) : s.ListingText;
    const std::uint8_t bg = high ? HighBack(kit) : s.ListingBack;
    const int y = kFirstRow + row;
    // The row is first cleared in its own colours, so the highlight also fills the gaps between
    // the columns.
    kit.ClearArea(kLeft + 1, y, kRight - 1, y, fg, bg);
    kit.PutText(kLabelColumn, y, high ? fg : s.TitleText, bg, Shown(line.label, kMarkColumn - kLabelColumn - 1));
    if (line.preferred) kit.PutText(kMarkColumn, y, fg, bg, "*");
    kit.PutText(kTextColumn, y, fg, bg, Shown(line.text, kTextWidth));
  }
  // Scroll marks on the frame when lines lie above or below the rows shown.
  if (first_ > 0) kit.PutText(kRight, kFirstRow, s.FrameColour, s.ListingBack, "\x18");
  if (first_ + kRows < static_cast<int>(lines_.size()))
    kit.PutText(kRight, kFirstRow + kRows - 1, s.FrameColour, s.ListingBack, "\x19");
  kit.PutCentredBetween(kLeft, kRight, kBottom - 1, s.TitleText, s.ListingBack, kKeyLine);
  kit.PutCentredBetween(kLeft, kRight, kBottom, s.TitleText, s.ListingBack, " F1 Help ");
}

void DetailsWindow::Help() {
  ScreenKit& kit = d_.kit;
  const ColourScheme& s = d_.scheme();
  static constexpr std::string_view kHelp[] = {
      "Up Down PgUp PgDn Home End   move through the lines",
      "Ins     add a line: choose its kind, then type it",
      "Enter   change the line",
      "Del     delete the line",
      "P       make the e-mail or phone the preferred one",
      "F10     keep the changes and close the window",
      "Esc     close the window, the details as they were",
      "F1      this help",
  };
  WindowGuard window(kit, 10, 7, 70, 18, s.MessageText, s.MessageBack, 1);
  kit.PutCentredBetween(10, 70, 7, s.MessageText, s.MessageBack, " Details Window Keys ");
  int y = 9;
  for (std::string_view line : kHelp) kit.PutText(13, y++, s.MessageText, s.MessageBack, line);
  kit.PutCentredBetween(10, 70, 18, s.MessageText, s.MessageBack, " Press any key ");
  kit.Refresh();
  // The key is read and dropped, so the one that closes the help does not act on the lines. The
  // guard then takes the window down.
  kit.ReadKeyCode();
}

// The value of utf8 on entry is the text offered for editing. It passes through the PC set, at
// most 60 characters of it, and is turned back into UTF-8 on accepting. Cancelling leaves utf8
// untouched.
bool DetailsWindow::ReadText(std::string_view prompt, std::string& utf8) {
  ScreenKit& kit = d_.kit;
  const ColourScheme& s = d_.scheme();
  WindowGuard window(kit, kLeft, 22, kRight, 24, s.PromptText, s.PromptBack, 1);
  CountedString<60> text;
  text.assign(text_.ToPc(utf8).substr(0, 60));
  const std::string label = std::string(prompt.substr(0, 18)) + ": ";
  // The label is at most 20 characters, 18 of the prompt and ": ", and the field gets what is left
  // of the window's width, up to the 60 that the text can hold.
  d_.input.ReadLine(kLeft + 2, 23, std::min<int>(60, kRight - kLeft - 4 - static_cast<int>(label.size())), label, 0,
                    text);
  if (IsCancel(d_.input.InputLastKey)) return false;
  utf8 = Utf8OfCardText(text.view());
  return true;
}

bool DetailsWindow::Add(Contact& contact) {
  const std::vector<NewDetail>& kinds = NewDetailKinds();
  std::vector<std::string_view> names;
  for (const NewDetail& k : kinds) names.push_back(k.name);
  pick_.Column = 0;
  pick_.TopLine = 5;
  // The table's 14 kinds just fit; a fifteenth would lie below the rows shown.
  pick_.VisibleRows = static_cast<std::uint8_t>(std::min<std::size_t>(kinds.size(), 14));
  pick_.EntryWidth = 0;
  pick_.PickFromTexts(names);
  // PickChoice counts from 1, so 1 stands for kinds[0] and anything lower means that nothing was
  // chosen.
  if (pick_.PickChoice < 1 || IsCancel(pick_.PickLastKey)) return false;
  const NewDetail& kind = kinds[static_cast<std::size_t>(pick_.PickChoice - 1)];
  std::string text;
  if (!ReadText(kind.name, text)) return false;
  if (!AddDetail(contact, kind, text)) return false;
  lines_ = DetailLinesOf(contact, card_);
  // The new line becomes the current one: the last of its kind.
  for (int i = static_cast<int>(lines_.size()) - 1; i >= 0; --i)
    if (lines_[static_cast<std::size_t>(i)].kind == kind.kind) {
      current_ = i;
      break;
    }
  return true;
}

bool DetailsWindow::Change(Contact& contact) {
  // Run calls this only when there is at least one line and after clamping current_, so the index
  // is valid here.
  const DetailLine line = lines_[static_cast<std::size_t>(current_)];
  if (line.kind == DetailKind::kOriginal) {
    d_.util.Beep();
    return false;
  }
  std::string text = EditText(contact, line);
  if (!ReadText(line.label, text)) return false;
  if (!ChangeDetail(contact, line, text)) return false;
  lines_ = DetailLinesOf(contact, card_);
  return true;
}

bool DetailsWindow::Delete(Contact& contact) {
  if (AskYesNo(d_, {20, 10, 60, 14, 24, 12}, "Delete this line? ") != YesNo::kYes) return false;
  DeleteDetail(contact, lines_[static_cast<std::size_t>(current_)]);
  // current_ is left as it is, so the line after the deleted one becomes current. When the last
  // line goes, Run's clamp moves it up.
  lines_ = DetailLinesOf(contact, card_);
  return true;
}

bool DetailsWindow::Run(Contact& contact, std::string_view title, const CardRecord* card) {
  card_ = card;
  ScreenKit& kit = d_.kit;
  const ColourScheme& s = d_.scheme();
  Contact edited = contact;
  bool changed = false;
  lines_ = DetailLinesOf(edited, card_);
  current_ = first_ = 0;
  WindowGuard window(kit, kLeft, kTop, kRight, kBottom, s.ListingText, s.ListingBack, 1);
  kit.CursorHidden();
  for (;;) {
    const int count = static_cast<int>(lines_.size());
    // The inner max keeps the upper bound at 0 for an empty list, where End leaves current_ at -1;
    // std::clamp is undefined when its bounds are reversed.
    current_ = std::clamp(current_, 0, std::max(0, count - 1));
    // Scrolls no further than needed to keep the current line among the kRows rows: stepping one
    // line below the last visible row raises first_ by one, and stepping above the top row lowers
    // it to current_.
    first_ = std::clamp(first_, std::max(0, current_ - kRows + 1), current_);
    Draw(title);
    kit.Refresh();
    const std::uint8_t key = kit.ReadKeyCode();
    const bool extended = kit.LastKeyExtended();
    // An extended key can share its code with a plain character, so the flag is tested along with
    // the code, and letters are looked at only once extended keys are dealt with.
    if (!extended && key == keys::kEsc) return false;
    if (extended && key == keys::kF10) {
      // The caller's contact is written here and nowhere else in the loop, and the result tells
      // the caller whether it was.
      if (changed) contact = std::move(edited);
      return changed;
    }
    if (extended) {
      switch (key) {
        case keys::kUp: --current_; continue;
        case keys::kDown: ++current_; continue;
        case keys::kPgUp: current_ -= kRows; continue;
        case keys::kPgDn: current_ += kRows; continue;
        case keys::kHome: current_ = 0; continue;
        case keys::kEnd: current_ = count - 1; continue;
        case keys::kF1: Help(); continue;
        // Or-ed in, so that a cancelled edit, which returns false, does not forget the changes
        // made before it.
        case keys::kIns: changed |= Add(edited); continue;
        case keys::kDel:
          if (count > 0) changed |= Delete(edited);
          else d_.util.Beep();
          continue;
        default: d_.util.Beep(); continue;
      }
    }
    if (key == keys::kEnter && count > 0) {
      changed |= Change(edited);
    } else if ((key == 'P' || key == 'p') && count > 0) {
      // False for a line that is neither an e-mail nor a phone; nothing has changed then, and the
      // key only beeps.
      if (MarkPreferred(edited, lines_[static_cast<std::size_t>(current_)])) {
        lines_ = DetailLinesOf(edited, card_);
        changed = true;
      } else {
        d_.util.Beep();
      }
    } else {
      d_.util.Beep();
    }
  }
}

}  // namespace qb
