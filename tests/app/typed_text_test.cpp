// The text conversion of imports against the card form itself: each value is typed into the
// form of a running application on the headless terminal, through the terminal's key decoder
// as a user's keyboard would deliver it, and the stored member must equal the conversion.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "formats/member_text.h"
#include "platform/signals.h"
#include "screen/key_decoder.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

using M = CardMember;

struct Typed {
  M member;
  std::string value;  // the text given to the conversion
  std::string keys;   // what a user types for it (UTF-8); empty: the value itself
};

// Enter presses from the first field to reach each member (the form's order).
int FieldsBefore(M m) {
  switch (m) {
    case M::FirstName: return 0;
    case M::LastName: return 1;
    case M::Company: return 2;
    case M::Phone: return 3;
    case M::Code: return 4;
    case M::Address1: return 5;
    case M::Address2: return 6;
    case M::City: return 7;
    case M::State: return 8;
    case M::ZipCode: return 9;
    case M::Note1: return 10;
    case M::Note2: return 11;
    case M::Note3: break;
  }
  return 12;
}

// Types UTF-8 text as the terminal delivers it: decoded into PC keys, refused characters dropped.
void TypeUtf8(HeadlessTerminal& term, std::string_view text) {
  KeyDecoder decoder;
  decoder.Feed(text);
  decoder.Expire();
  DecodedInput in;
  while (decoder.Next(in))
    if (in.type == DecodedInput::Type::Event && in.event.kind == TermEvent::Kind::Key && !in.event.extended)
      term.Key(in.event.value);
}

const std::string kLong = "abcdefghij klmnopqrst uvwxyz0123 456789abcd efghijklmn";

const Typed kCases[] = {
    {M::FirstName, "john", ""},
    {M::LastName, "o'brien-smith", ""},
    {M::LastName, "Müller", ""},
    {M::Company, "Müller & Söhne GmbH", ""},
    {M::Company, "café élan", ""},
    {M::Address1, "straße 5", ""},
    {M::Address2, "ñandú 12, 3º izq.", ""},
    {M::City, "zürich", ""},
    {M::City, "Ålesund", ""},
    {M::City, "São Paulo", "Sao Paulo"},
    {M::LastName, "Søren", "Soren"},
    {M::Company, "Cœur € Co", "Coeur EUR Co"},
    {M::LastName, "Иванов", "Ivanov"},
    {M::City, "Cafe\u0301 Zu\u0308rich", "Café Zürich"},
    {M::FirstName, kLong, ""},
    {M::Company, kLong, ""},
    {M::Address1, "1234 Avenue des Champs-Élysées, bâtiment C", ""},
    {M::City, "Llanfairpwllgwyngyll Gwynedd", ""},
    {M::Note1, kLong, ""},
    {M::Note2, "met at the fair, likes ÿ and £", ""},
    {M::Note3, kLong, ""},
    {M::State, "ny", ""},
    {M::State, "texas", ""},
    {M::Code, "q", ""},
    {M::Code, "qz", ""},
    {M::ZipCode, "12345", ""},
    {M::ZipCode, "12345-6789", "123456789"},
    {M::ZipCode, "123456789", ""},
    {M::ZipCode, "1234567890", ""},
    {M::Phone, "(212) 555-0000", "2125550000"},
    {M::Phone, "212.555.0000", "2125550000"},
    {M::Phone, "+1 (212) 555-0000", "2125550000"},
    {M::Phone, "555-1234", "   5551234"},
    {M::Phone, "(abc) 555-1234", "abc5551234"},
    {M::Phone, "212 555 0000 1234", "21255500001234"},
};

class TypedText : public testing::Test {
 protected:
  void TearDown() override { SetPendingSignal(0); }
  TempDir dir_;
  HeadlessTerminal term_;
};

TEST_F(TypedText, TheConversionStoresWhatTypingIntoTheCardFormStores) {
  term_.Key(13);  // the empty file's menu opens Add mode
  for (const Typed& c : kCases) {
    for (int i = 0; i < FieldsBefore(c.member); ++i) term_.Key(13);
    TypeUtf8(term_, c.keys.empty() ? c.value : c.keys);
    term_.Ext(196);  // F10 stores the card
  }
  term_.Key(27).Key(17);
  ASSERT_EQ(test::RunApp(term_), 0);
  auto cards = test::StoredCards();
  ASSERT_EQ(cards.size(), std::size(kCases));
  CardTextConverter conv;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const Typed& c = kCases[i];
    std::vector<TextChange> changes;
    EXPECT_EQ(conv.ToMember(c.member, c.value, changes), MemberBytes(cards[i].second, c.member))
        << NameOf(c.member) << " \"" << c.value << "\"";
  }
}

}  // namespace
}  // namespace qb
