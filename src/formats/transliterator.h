// Transliterator: the usual Latin spelling of a character in plain ASCII. Symbols and Latin
// letters are spelled as the C library's transliteration tables give them (ø -> o, œ -> oe,
// € -> EUR, ł -> l, ™ -> (TM)), under a C.UTF-8 locale of its own so that the result does not
// depend on the locale the program runs in; letters of other scripts as ICU's Any-Latin
// transliteration gives them, without accents (П -> P, λ -> l, 東 -> dong). A whole word of Greek
// or Cyrillic is spelled at once, as the usual romanisations (UNGEGN for Greek, BGN for
// Russian) spell it in context: Παπαδόπουλος -> Papadopoulos, Шостакович -> Shostakovich. Each
// conversion is opened when first needed. Not thread-safe; one per converter.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

class Transliterator {
 public:
  Transliterator();
  ~Transliterator();
  Transliterator(const Transliterator&) = delete;
  Transliterator& operator=(const Transliterator&) = delete;

  // The ASCII spelling of ch; nothing when neither has one. An empty text means the character
  // is written as nothing (an accent on its own).
  std::optional<std::string> Spell(char32_t ch);

  // The ASCII spelling of a word of Greek or Cyrillic letters; nothing when it has none.
  std::optional<std::string> SpellWord(std::string_view utf8);

 private:
  std::optional<std::string> SpellByTables(char32_t ch);
  std::optional<std::string> SpellByScript(char32_t ch);
  void OpenTables();

  void* locale_ = nullptr;  // locale_t
  void* iconv_ = nullptr;   // iconv_t
  bool tables_opened_ = false;
  struct Script;  // ICU's transliterator
  std::unique_ptr<Script> script_;
  bool script_opened_ = false;
  std::unique_ptr<Script> words_;
  bool words_opened_ = false;
};

// Whether ch belongs to the Greek or the Cyrillic script (letters and their own signs).
bool IsGreekOrCyrillic(char32_t ch);

// The text with accents written as separate marks joined to their letters (Unicode
// normalisation form C): "e" + U+0301 becomes "é". Text that is not UTF-8 is returned as it is.
std::string ComposedText(std::string_view utf8);

}  // namespace qb
