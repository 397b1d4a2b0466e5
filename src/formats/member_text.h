// Card member text to and from UTF-8.
//
// Into a card, a UTF-8 value becomes exactly what typing that text into the card form stores:
//   - accents written as separate marks are joined to their letters (e + U+0301 is é);
//   - characters in the PC character set (code page 437) become their PC codes; characters the
//     set lacks are transliterated where a usual Latin spelling exists (ø -> o, œ -> oe,
//     € -> EUR, П -> P), otherwise replaced by "?"; the set's symbols for control codes (☺, §,
//     ¶, ⌂), which the form does not take, count as lacking;
//   - letters a-z become capitals in every member but the phone (the form's "!" picture);
//   - a line break or tab within a one-line member becomes a blank; other control characters
//     become "?";
//   - the zip code keeps its digits (up to 9, in the positions of "#####-####", stored without
//     the dash); blanks, dashes and dots around them are the picture's, not stored;
//   - the phone keeps three area-code characters and seven digits, as typed into
//     "(***) ###-####" without brackets, blank and dash: "(212) 555-0000", "212.555.0000" and
//     "+1 212 555 0000" all store "2125550000"; seven digits alone leave the area code blank;
//   - a value longer than the form's field is cut to it.
// Nothing is changed silently: every change other than the case and the pictures' punctuation
// is reported as a TextChange naming the member, the kind and the value as given.
//
// An imported text (TextSource::kImported) is stored as a user typing it in capitals would
// store it, and what the card cannot hold as it is stays off the card rather than becoming a
// different value:
//   - a word of Greek or Cyrillic letters is transliterated whole, the Greek letters the PC set
//     has included (Παπαδόπουλος -> PAPADOPOULOS, Шостакович -> SHOSTAKOVICH);
//   - a lower-case letter becomes the capital the PC set has (ü -> Ü, é -> É, ñ -> Ñ); one whose
//     capital the set lacks becomes that capital's plain letter, reported as transliterated
//     (á -> A, ß -> SS);
//   - a state named in full becomes its postal code (Texas -> TX, reported as abbreviated); a
//     longer text that names no state is left out;
//   - a zip code that is not a US zip (five or nine digits) is left out;
//   - a phone that is not a North American number (formats/phone_number.h) is left out.
//
// Out of a card, member bytes become UTF-8 character by character (PC code -> Unicode), the zip
// code and the phone as printed output shows them (12345-6789, (212)555-0000).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "formats/card_members.h"
#include "formats/transliterator.h"
#include "platform/pc_charset.h"  // PcToUtf8
#include "platform/utf8.h"        // IsUtf8, Windows1252ToUtf8

namespace qb {

enum class TextChangeKind {
  Shortened,       // characters past the field's length were cut off
  Replaced,        // characters with no PC equivalent became "?", line breaks blanks
  Transliterated,  // characters the PC set lacks were spelled with others
  LeftOut,         // characters the field does not take (letters in a zip code) were dropped,
                   // or a value the card has no room for (a second phone) was not imported
  Abbreviated,     // a state named in full became its postal abbreviation
};

// "shortened", "replaced", "transliterated", "left out", "abbreviated".
std::string_view KindName(TextChangeKind kind);

struct TextChange {
  CardMember member;
  TextChangeKind kind;
  std::string original;  // the whole value as given (UTF-8)
  std::string detail;    // what changed (UTF-8): the text cut off, or "ø -> o, € -> EUR"
  bool operator==(const TextChange&) const = default;
};

// One line describing the change: `Company: transliterated "Søren & Co" (ø -> o)`.
std::string Describe(const TextChange& change);

enum class TextSource { kTyped, kImported };

class CardTextConverter {
 public:
  explicit CardTextConverter(TextSource source = TextSource::kTyped) : source_(source) {}

  // The bytes stored in `member` for the UTF-8 value; changes are appended to `changes`.
  std::string ToMember(CardMember member, std::string_view utf8, std::vector<TextChange>& changes);

  // A notes text flowed over the three note lines: each line break starts a new line, a line
  // longer than a note line is wrapped at its last blank (or cut where it has none); what does
  // not fit into three lines is reported as shortened (against Note3).
  std::array<std::string, 3> ToNotes(std::string_view utf8, std::vector<TextChange>& changes);

  // A notes text on the three note lines: up to three lines that each fit keep their places
  // (empty ones too, as the card's note lines are written out); any other text is flowed as
  // ToNotes flows it.
  std::array<std::string, 3> ToNoteLines(std::string_view utf8, std::vector<TextChange>& changes);

  // The UTF-8 text in the PC character set as typed, with no picture, case or length applied
  // (for texts searched for). Characters with no equivalent are transliterated or become "?".
  // Of an imported converter, as imported texts are read: whole words of other scripts, the PC
  // set's capitals.
  std::string ToPc(std::string_view utf8);

  TextSource source() const { return source_; }

 private:
  bool imported() const { return source_ == TextSource::kImported; }
  // What an imported value gives the member where that differs from typing it: the state's
  // code, or nothing for a value left out; nullopt when it is converted as typed.
  std::optional<std::string> ImportedValue(CardMember member, std::string_view utf8, std::vector<TextChange>& changes);

  TextSource source_;
  Transliterator translit_;
};

// The member as UTF-8 for output: the zip code and phone in their printed forms.
std::string MemberToUtf8(const CardRecord& card, CardMember member);

}  // namespace qb
