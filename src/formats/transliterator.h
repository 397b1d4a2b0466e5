// Transliterator: the usual Latin spelling of a character, as the C library's transliteration
// tables give it (ø -> o, œ -> oe, € -> EUR, ł -> l, ™ -> (TM)). It holds a conversion to ASCII
// with transliteration under the C.UTF-8 locale of its own, so the result does not depend on
// the locale the program runs in. Not thread-safe; one per converter.
#pragma once

#include <optional>
#include <string>

namespace qb {

class Transliterator {
 public:
  Transliterator();
  ~Transliterator();
  Transliterator(const Transliterator&) = delete;
  Transliterator& operator=(const Transliterator&) = delete;

  // The ASCII spelling of ch; nothing when the tables have none (or the conversion is not
  // available on this system). An empty text means the character is written as nothing.
  std::optional<std::string> Spell(char32_t ch);

 private:
  void* locale_ = nullptr;  // locale_t
  void* iconv_ = nullptr;   // iconv_t
  bool opened_ = false;
  void Open();
};

}  // namespace qb
