/*
 * Spells characters and words in ASCII with two engines, the C library's iconv tables and ICU's
 * transforms. A single character goes to the tables first and to ICU when they give nothing; a
 * whole word goes to ICU alone. A conversion is opened on first use and kept, with a flag
 * recording the attempt, so a failed opening is not tried again and simply yields no spelling. The
 * iconv work runs under the object's own locale, set for the calling thread and put back
 * afterwards.
 */
#include "formats/transliterator.h"

#include <iconv.h>
#include <locale.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <cstdint>

#include "platform/utf8.h"

namespace qb {
namespace {

// What iconv_open returns on failure, as the untyped pointer the header holds.
const auto kNoIconv = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));

// Makes a locale current for the calling thread while it lives.
class LocaleScope {
 public:
  // A null locale leaves the thread's as it is, and a null old_ tells the destructor there is
  // nothing to put back.
  explicit LocaleScope(void* loc) : old_(loc ? uselocale(static_cast<locale_t>(loc)) : nullptr) {}
  ~LocaleScope() {
    if (old_) uselocale(old_);
  }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  locale_t old_;
};

}  // namespace

// Keeps ICU's types out of the header.
struct Transliterator::Script {
  std::unique_ptr<icu::Transliterator> any_latin;
};

Transliterator::Transliterator() = default;

Transliterator::~Transliterator() {
  script_.reset();
  // OpenTables may have left the failure value here, which must not be closed.
  if (iconv_ && iconv_ != kNoIconv) iconv_close(static_cast<iconv_t>(iconv_));
  if (locale_) freelocale(static_cast<locale_t>(locale_));
}

std::optional<std::string> Transliterator::Spell(char32_t ch) {
  // Tests for a result, not for text: an empty spelling from the tables is an answer and does not
  // go on to ICU.
  if (auto spelled = SpellByTables(ch)) return spelled;
  return SpellByScript(ch);
}

std::optional<std::string> Transliterator::SpellByScript(char32_t ch) {
  if (!script_opened_) {
    script_opened_ = true;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_SUCCESS(status) && t) script_ = std::make_unique<Script>(Script{std::move(t)});
  }
  if (!script_) return std::nullopt;
  icu::UnicodeString text(static_cast<UChar32>(ch));
  script_->any_latin->transliterate(text);
  std::string spelled;
  text.toUTF8String(spelled);
  // What it leaves as it was, or spells with anything but printable ASCII, it cannot spell.
  if (spelled.empty() || spelled == Utf8Of(ch)) return std::nullopt;
  for (char c : spelled)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return std::nullopt;
  return spelled;
}

bool IsGreekOrCyrillic(char32_t ch) {
  return (ch >= 0x0370 && ch <= 0x03FF) || (ch >= 0x1F00 && ch <= 0x1FFF) || (ch >= 0x0400 && ch <= 0x052F) ||
         (ch >= 0x1C80 && ch <= 0x1C8F) || (ch >= 0x2DE0 && ch <= 0x2DFF) || (ch >= 0xA640 && ch <= 0xA69F);
}

std::optional<std::string> Transliterator::SpellWord(std::string_view utf8) {
  if (!words_opened_) {
    words_opened_ = true;
    UErrorCode status = U_ZERO_ERROR;
    // The romanisation of each script first; Any-Latin for the letters of other languages.
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        "Greek-Latin/UNGEGN; Russian-Latin/BGN; Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_SUCCESS(status) && t) words_ = std::make_unique<Script>(Script{std::move(t)});
  }
  if (!words_) return std::nullopt;
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  words_->any_latin->transliterate(text);
  std::string spelled;
  text.toUTF8String(spelled);
  // No test for an unchanged word as in SpellByScript: one left in its own script fails the ASCII
  // test below.
  if (spelled.empty()) return std::nullopt;
  for (char c : spelled)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return std::nullopt;
  return spelled;
}

std::string ComposedText(std::string_view utf8) {
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // ASCII is in form C already, so such text skips ICU.
  if (ascii) return std::string(utf8);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(utf8);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  icu::UnicodeString composed = nfc->normalize(text, status);
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out;
  composed.toUTF8String(out);
  return out;
}

void Transliterator::OpenTables() {
  tables_opened_ = true;
  locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // iconv_open runs inside the scope too, as //TRANSLIT depends on the current LC_CTYPE locale.
  LocaleScope scope(locale_);
  iconv_ = reinterpret_cast<void*>(iconv_open("ASCII//TRANSLIT", "UTF-8"));
}

std::optional<std::string> Transliterator::SpellByTables(char32_t ch) {
  if (!tables_opened_) OpenTables();
  if (!locale_ || iconv_ == kNoIconv || !iconv_) return std::nullopt;
  LocaleScope scope(locale_);
  auto cd = static_cast<iconv_t>(iconv_);
  // Null arguments put the descriptor back in its initial state, so an earlier failed character
  // cannot affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string in = Utf8Of(ch);
  char out[64];
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char* out_at = out;
  std::size_t out_left = sizeof out;
  std::size_t r = iconv(cd, &in_at, &in_left, &out_at, &out_left);
  if (r == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  std::string spelled(out, static_cast<std::size_t>(out_at - out));
  // The tables write "?" for a character they cannot spell.
  if (spelled == "?") return std::nullopt;
  return spelled;
}

}  // namespace qb
