// A contact's card and a card's contact. The card shows what its members can hold of the
// contact, converted as imported text is (formats/member_text.h, TextSource::kImported); the
// contact keeps everything, and for each card member whose text on the card is not the text it
// was made from, that text in `originals` under the member's CSV name.
//
//   card member             from the contact
//   FirstName, LastName     given name (with the additional names after it), family name; when
//                           both are empty, the formatted name split at its last blank (or at
//                           "Last, First"'s comma), unless it names a company; else the nickname;
//                           else, when there is no company either, the local part of the
//                           preferred e-mail address as the last name
//   Company                 organization; a formatted name that is a company's (kind "org" or
//                           "group", equal to the organization, or ending in Inc., Corp., Ltd.,
//                           GmbH, ...) goes here and makes no person
//   Address1, Address2      the chosen address (CardAddressIndex): its street's first line, then
//                           its further lines, extended address and post office box joined by ", "
//   City, State, ZipCode    its locality, region (a state named in full as its code) and postcode
//                           (only a US zip; nothing when the country is not the United States)
//   Phone                   the first North American number in preference order (CardPhoneIndex),
//                           else nothing: a number of another country is never squeezed in
//   Note1..Note3            the notes (their original is kept whole under "Note1")
//   Code, TagMark           not the contact's: left empty
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "contacts/contact.h"
#include "formats/member_text.h"

namespace qb {

struct CardOfContactResult {
  CardRecord card;
  std::vector<std::string> changes;  // one line per change: `LastName: transliterated "..." (...)`
};

// The card of the contact; fills contact.originals for the members it shows otherwise than
// given (and removes those it shows as given). `text` converts imported text; with a
// converter of typed text (a contact that is a card's data) it makes no name up: no company
// taken from the formatted name, no name from the nickname or the e-mail address.
CardOfContactResult CardOfContact(Contact& contact, CardTextConverter& text);

// A card typed in the program as a contact: its members as the contact's fields (the names,
// company, one address, one phone, the notes), no originals, no UID.
Contact ContactOfCard(const CardRecord& card);

// A card changed from `before` to `after`: each member changed replaces that field of the
// contact (on the address and phone the card shows) and drops its original; the members not
// changed keep the contact's texts. A zip code typed in makes the address one of the United
// States (its country, if another, is dropped).
void ApplyCardChange(Contact& contact, const CardRecord& before, const CardRecord& after);

// Whether a formatted name is a company's: it ends in a company's designation ("ACME Corp.",
// "Müller GmbH", "Smith & Sons" too).
bool NamesACompany(std::string_view formatted_name);
// Whether a country names the United States (or is empty: an address without one is taken as
// one of the United States).
bool IsUnitedStates(std::string_view country);

// The address the card shows: the preferred one (lowest PREF), else the first with any part
// given; -1 when there is none.
int CardAddressIndex(const Contact& contact);
// The phone the card shows: the first North American number in preference order (the lowest
// PREF first, fax numbers last); -1 when there is none.
int CardPhoneIndex(const Contact& contact);

}  // namespace qb
