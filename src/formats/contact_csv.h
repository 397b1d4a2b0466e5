// ContactColumns and the CSV layouts: a CSV record read as a Contact by its header, and a
// Contact with its card written as a record of this program's layout or of Google Contacts',
// Outlook's or Thunderbird's.
//
// Reading. A column is known by its header (letter case and surrounding blanks not minding):
//   this program's   the card's members (FirstName ... Note3; Code is the card's alone) and the
//                    columns written after them (below)
//   Google Contacts  First|Middle|Last Name, Name Prefix|Suffix, Nickname, Organization
//                    Name|Title|Department, Birthday, Notes, Labels, E-mail N - Label|Value,
//                    Phone N - Label|Value, Address N - Label|Formatted|Street|Extended Address|
//                    PO Box|City|Region|Postal Code|Country, Website N - Value, Event N - Label|
//                    Value (the "Anniversary"); the older form: Name, Given|Additional|Family
//                    Name, Group Membership, E-mail N - Type, Organization N - Name|Title|Department
//   Outlook          First|Middle|Last Name, Title (Mr.), Suffix, Nickname, Company, Department,
//                    Job Title, E-mail [2|3] Address, the phones by their kind (Business Phone [2],
//                    Business Fax, Home Phone [2], Home Fax, Mobile Phone, Pager, Primary Phone,
//                    Company Main Phone, Other Phone, Other Fax, Car Phone, ISDN, Callback, Radio
//                    Phone, Telex, TTY/TDD Phone, Assistant's Phone), {Business|Home|Other}
//                    {Address|Street [2|3]|Address PO Box|City|State|Postal Code|Country[/Region]}
//                    (an Address beside a Street is the whole address as one text: its label),
//                    Web Page, Personal Web Page, Birthday, Anniversary (M/D/YYYY), Notes, Categories
//   Thunderbird      First|Last|Display Name, Nickname, Primary|Secondary Email, Work|Home Phone,
//                    Fax|Pager|Mobile Number, {Home|Work} {Address [2]|City|State|ZipCode|Country},
//                    Job Title, Department, Organization, Web Page 1|2, Birth Year|Month|Day, Notes
//   plain names      Email, E-mail, Email Address, Mobile, Cell, Fax, Website, URL, and Country
//                    (beside the card's City, State, Zip)
//   a map            the card's members (formats/csv_columns.h) and the names of ContactMapNames:
//                    full-name, email, email-work, mobile, fax, nickname, birthday, url, ...; its
//                    entries come before the header's own columns
// Columns a contact has no field for but a vCard property: the phonetic names (Google's
// Phonetic First|Middle|Last Name, Outlook's Given|Surname|Company Yomi) as
// X-PHONETIC-FIRST-NAME, -MIDDLE-NAME, -LAST-NAME and -ORG, Google's Photo (a URL) as PHOTO, and
// Thunderbird's Custom 1..4 as X-CUSTOM1..4, each a line of the contact's `extra`; the presets
// write them back from there.
// Google writes several values of one field in one column joined by " ::: "; every list column
// is read so (a "* " before a label marks the preferred one; "* myContacts" is no category). A
// card member's column gives the contact a name, company or notes only when no other column
// gives one. In our layout the card's phone and address are the contact's first ones again:
// they count only when the contact's own columns give none, and a record with a UID takes the
// contact from the further columns alone, as this program wrote them.
// Dates are kept as given, but for Outlook's M/D/YYYY and Thunderbird's parts, which become
// YYYY-MM-DD (--MMDD without a year). A phone keeps its text, with its international form when
// it reads as one (formats/phone_number.h).
//
// This program's layout: the card's thirteen members as formats/csv_cards.h writes them, then
//   UID,FullName,GivenName,MiddleName,FamilyName,NamePrefix,NameSuffix,Nickname,Organization,
//   Department,JobTitle,Email1,Email1Type,Email2,Email2Type,Email3,Email3Type,Phone1,Phone1Type,
//   Phone2,Phone2Type,Phone3,Phone3Type,
//   Postal1Type,Postal1Street,Postal1Extended,Postal1POBox,Postal1City,Postal1Region,
//   Postal1Code,Postal1Country,Postal1Label, (the same for Postal2),
//   Birthday,Anniversary,WebPages,Categories,Notes
// A type is the contact's ("work,fax"), with "pref" (or "pref=N") for a preferred one; the last
// column of a kind (Email3, Phone3, the Postal2 columns) holds every further one joined by
// " ::: ", as do WebPages and Categories (the others hold one value as it stands). So no
// e-mail, phone or address is lost (but a further one that holds " ::: " itself is read as
// two); the vCard export is the one that keeps everything else (groups, the properties with no
// field of their own in `extra`).
//
// The presets write the header those programs export and read back, and each contact's values
// in their columns: Google with three e-mails, three phones and two addresses (the last of each
// taking the rest, " ::: "), Outlook with its three e-mails and its phone and address kinds,
// Thunderbird with two e-mails, its five phones and two addresses. What a layout has no column
// for is not written. A card without a contact (an empty one) is written from its members.
// Outlook's file opens with a UTF-8 byte-order mark, without which it reads the bytes in the
// system's code page; the others' files have none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "contacts/contact.h"
#include "formats/csv_columns.h"
#include "platform/status.h"

namespace qb {

enum class CsvLayout { kOwn, kGoogle, kOutlook, kThunderbird };

// The layout of `--preset NAME`: "google", "outlook", "thunderbird" (letter case not minding).
std::optional<CsvLayout> CsvPresetNamed(std::string_view name);
// "google, outlook, thunderbird": for messages.
std::string CsvPresetNames();

// The header record of the layout, with its CR LF.
std::string ContactCsvHeader(CsvLayout layout);
// The record of a card and its contact (an empty Contact when it has none), with its CR LF.
// When `left_out` is given, a line is added to it for each value the layout has no column
// for: `the e-mail "d@example.org" not written: Outlook's file has no column for it`.
std::string ContactCsvLine(CsvLayout layout, const Contact& contact, const CardRecord& card,
                           std::vector<std::string>* left_out = nullptr);

// Whether a --map may name `name` as a field of a contact beyond the card's members: email,
// phone-work, mobile, fax, nickname, birthday, ... (see ContactMapNames).
bool IsContactMapName(std::string_view name);
// The names a --map may give a contact's field, joined by ", ".
std::string ContactMapNames();

class ContactColumns {
 public:
  // The columns of `header` that give a contact its fields, with the map's entries that name
  // a contact's field (the map's entries for card members give the contact those too). A
  // kBadData error when the map names a column the header lacks.
  static Result<ContactColumns> FromHeader(const std::vector<std::string>& header,
                                           const std::vector<ColumnMapEntry>& map);

  // The contact of one record (fields past the header's columns are not read).
  Contact ContactOf(const std::vector<std::string>& fields) const;

  // Whether the column gives the contact anything.
  bool Takes(std::size_t column) const { return column < taken_.size() && taken_[column]; }

  // What one column gives: a field of its own, or a part of an e-mail, phone, address or
  // event (the columns of one belong together by their group).
  enum class Field {
    kUid, kFormattedName, kGiven, kAdditional, kFamily, kPrefix, kSuffix, kNickname, kOrganization,
    kDepartment, kTitle, kBirthday, kBirthYear, kBirthMonth, kBirthDay, kAnniversary, kNotes, kNoteLine,
    kCategories, kUrl, kEmail, kEmailType, kPhone, kPhoneType, kAddressType, kAddressLabel, kStreet,
    kStreet2, kStreet3, kExtended, kPoBox, kCity, kRegion, kPostcode, kCountry, kEventLabel, kEventValue,
    kExtra,  // a vCard property with no field of its own, named by the column's type
  };
  struct Column {
    Field field;
    std::string group;  // the e-mail, phone, address or event it is part of; empty for a field
    std::string type;   // the type the column's kind gives ("work,fax") when it has no type column;
                        // kExtra: the property ("X-PHONETIC-FIRST-NAME")
    int pref = 0;       // the preference it gives (Outlook's Primary Phone)
    bool card = false;  // a card member's column: a field's last resort
    bool ours = false;  // our layout's e-mail, phone or address column
    bool joined = true;  // may hold several values joined by " ::: " (a card member's holds one)
    int column = -1;
  };

 private:
  std::vector<Column> columns_;  // every known column: the map's first, then in header order
  std::vector<std::vector<std::size_t>> groups_;  // of columns_: each e-mail, phone, address, event
  std::vector<bool> taken_;
  int uid_column_ = -1;
};

// Whether a column of that header gives a contact a field; a card member's name (FirstName,
// zip, ...) is none.
bool IsContactColumn(std::string_view header);
// Whether the header is one of the contact's columns of this program's own layout ("UID",
// "Email1", "Notes"; not the thirteen member columns), as ContactCsvHeader(kOwn) writes them.
bool IsOwnContactColumn(std::string_view header);

// What the contact's record held past the card: whether it has anything at all.
bool HasContactData(const Contact& contact);

}  // namespace qb
