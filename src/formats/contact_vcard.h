// A contact as a vCard and a vCard as a contact, with nothing lost either way: every property
// that has no field of the Contact is kept verbatim in its `extra`, so a vCard read in and
// written out again holds every property it had.
//
//   vCard property                        Contact
//   FN                                    formatted_name
//   N                                     family_name; given_name; additional_names; honorific_prefix; honorific_suffix
//   NICKNAME                              nickname (a list's values joined by ",")
//   ORG                                   organization; department (the further components joined by ";")
//   TITLE                                 title
//   EMAIL, each                           emails: address ("mailto:" taken off), type, pref
//   TEL, each                             phones: text ("tel:" taken off), international, type, pref
//   ADR, each                             addresses: po_box; extended; street; locality; region; postcode;
//                                         country; its LABEL parameter the label
//   LABEL (3.0), each                     the label of the address of its group, else of the first address
//                                         of its types without one, else of the first without one, else an
//                                         address of its own
//   BDAY                                  birthday
//   ANNIVERSARY, X-ANNIVERSARY            anniversary
//   URL, each                             urls
//   NOTE, each                            notes (several joined by line breaks)
//   CATEGORIES, each                      categories
//   KIND, X-ADDRESSBOOKSERVER-KIND        kind, in lower case
//   MEMBER, X-ADDRESSBOOKSERVER-MEMBER    members
//   UID, REV                              uid, revision
//   X-QUILLONDERBROOK-CODE, -TAG          none: they are the card's (formats/vcard_card.h)
//   anything else (a second FN, N, ORG, TITLE, BDAY, ANNIVERSARY, NICKNAME, KIND, UID or REV
//   too)                                  extra: its content line (formats/vcard.h ContentLine)
//
// Types are the TYPE values in lower case joined by ","; TYPE=pref gives pref 1, PREF=n gives n;
// EMAIL's default type "internet" is left out.
#pragma once

#include "cards/card_record.h"
#include "contacts/contact.h"
#include "formats/vcard.h"

namespace qb {

// The contact that a vCard of any version (as formats/vcard.h reads it) holds.
Contact ContactOfVCard(const VCard& vcard);

// The contact with what it has nothing for of a part the card shows (the name, the company,
// the address, the phone, the notes) taken from its original text (Contact::originals) or,
// without one, from `card` (zip code and phone as printed).
Contact ContactFilledFromCard(const Contact& contact, const CardRecord& card);

// The vCard of a contact whose card is `card`, in the forms of `version` (formats/vcard.h
// ToVersion): ContactFilledFromCard written whole. Code and tag mark come from the card. A
// group is KIND:group (3.0: X-ADDRESSBOOKSERVER-KIND:group). A label is the ADR's LABEL
// parameter, but in 3.0 one of several lines is a LABEL property after its ADR. 3.0 always has
// an N.
VCard VCardOfContact(const Contact& contact, const CardRecord& card, VCardVersion version);

}  // namespace qb
