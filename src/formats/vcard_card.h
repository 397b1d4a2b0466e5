// A card as a vCard and a vCard as a card. The card holds what its form can hold; what it
// cannot is kept with the card's contact in the contact store (contacts/contact_store.h,
// formats/contact_vcard.h), and writing a card out merges the two, so that a vCard read in and
// written out again differs only in the members the user changed.
//
//   card member             vCard property (3.0)
//   FirstName, LastName     N (given; family), FN ("given family", or the company when unnamed)
//   Company                 ORG (its first component)
//   Address1, Address2      ADR street: the first line, and the further lines joined with ", "
//   City, State, ZipCode    ADR locality, region, postal code (the zip as printed: 12345-6789)
//   Phone                   TEL as printed: (212)555-0000
//   Note1..Note3            NOTE, one line each
//   Code                    X-QUILLONDERBROOK-CODE
//   TagMark                 X-QUILLONDERBROOK-TAG:1 when tagged
//
// Of several ADR the card takes the most preferred (PREF, TYPE=pref), the first among equals;
// of several TEL the first North American number in that order, a fax number only when there
// is no other (a number of another country is left out, not squeezed into the card's phone).
// TEL;VALUE=uri:tel:... gives the number without "tel:" and its parameters. A postcode of an
// address outside the United States is no zip code. Without N, FN gives the names unless it
// is a company's (KIND:org, or a name like "ACME Corp."), which goes on the company line; with
// neither name nor company, the e-mail address's local part is the last name. Texts are stored
// as imported texts are (formats/member_text.h, TextSource::kImported).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "formats/member_text.h"
#include "formats/vcard.h"

namespace qb {

inline constexpr std::string_view kCodeProperty = "X-QUILLONDERBROOK-CODE";
inline constexpr std::string_view kTagProperty = "X-QUILLONDERBROOK-TAG";

// What storing a vCard in a card changed on the way: one line per change, as the text
// conversion describes it (`LastName: shortened "..." (...)`).
struct CardFromVCard {
  CardRecord card;
  std::vector<std::string> changes;
};

// The card that a vCard gives; `text` converts its texts (one converter serves many cards).
CardFromVCard CardOfVCard(const VCard& vcard, CardTextConverter& text);
CardFromVCard CardOfVCard(const VCard& vcard);

// The vCard of a card. `previous` is the vCard as of the last import or export (null when
// there is none) and `snapshot` the card as it was then: members equal to the snapshot's keep
// the previous vCard's text for them, changed members replace just their part of it, and every
// other property of `previous` is kept as it was, in its place. UID is `uid`; REV is `now`
// (as 2026-12-20T12:00:00Z) when anything changed, else the previous REV.
VCard VCardOfCard(const CardRecord& card, std::string_view uid, const VCard* previous,
                  const CardRecord* snapshot, std::string_view now);

// The value of the card's UID property, or empty.
std::string UidOf(const VCard& vcard);

// The time as a REV value: 2026-12-20T12:00:00Z.
std::string RevisionNow();

// The texts of a card member in UTF-8, for lines shown to the user (the PC characters as the
// screen shows them).
std::string Utf8OfCardText(std::string_view pc_text);

// The e-mail addresses of a vCard, the most preferred first.
std::vector<std::string> EmailsOf(const VCard& vcard);

}  // namespace qb
