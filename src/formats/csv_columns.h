// CsvColumns: which columns of a CSV file's header give which members of a card, and the
// members' values (still UTF-8) taken from one record.
//
// Headers recognised without a map (column names compared without minding letter case or
// surrounding blanks):
//   this program's own   FirstName LastName Company Address1 Address2 City State ZipCode Phone
//                        Note1 Note2 Note3 Code (and the command line's names: first-name, zip...)
//   Google Contacts      First Name, Middle Name, Last Name, Organization Name, Address N - Street,
//                        Address N - Extended Address, Address N - City, Address N - Region,
//                        Address N - Postal Code, Phone N - Value, Notes (older exports: Given
//                        Name, Additional Name, Family Name, Name, Organization 1 - Name)
//   Outlook              First Name, Middle Name, Last Name, Company, {Business|Home|Other}
//                        {Street|Street 2|Street 3|City|State|Postal Code}, Primary Phone,
//                        Business Phone(2), Company Main Phone, Home Phone(2), Mobile Phone,
//                        Other Phone, Notes
//   Thunderbird          First Name, Last Name, Display Name, Organization, {Work|Home}
//                        {Address|Address 2|City|State|ZipCode}, Work Phone, Home Phone,
//                        Mobile Number, Notes
// A card holds one address and one phone: the first address (own, Google's by number, business
// or work, home, other) with any part given is taken whole, and the first phone given in the
// order above (of other programs' phones the first North American number); the others are
// reported as not imported. A middle name follows the first name; a full name (Name, Display
// Name) gives first and last name when neither is given, unless it is the company's name (or
// names a company: "ACME Corp." goes on the company line); with neither name nor company, the
// first e-mail address given (E-mail N - Value, E-mail Address, Primary Email, Email) gives
// its local part as the last name, the address itself not being imported. Notes flow over the
// three note lines unless the header has note-line columns of its own.
//
// A map (text lines `member = column header`; blank lines and lines starting with "#" ignored)
// names the column of a member, overriding what the header gives it; the member is a CSV name
// or a command-line name, and "notes" (or "note") a text to flow over the note lines. A map may
// also name a contact's field (formats/contact_csv.h: email, mobile, nickname, ...), which gives
// the card nothing. A header is known when a card or a contact takes one of its columns.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "formats/card_members.h"
#include "formats/member_text.h"
#include "platform/status.h"

namespace qb {

struct ColumnMapEntry {
  std::string member;  // as written
  std::string column;  // the column header
  int line = 0;        // the map's line, from 1
};

// The entries of a map text; a kBadData error ("map line 3: ...") when a line is not
// `member = column header` or names no member.
Result<std::vector<ColumnMapEntry>> ParseColumnMap(std::string_view text);

// The values one record gives a card, UTF-8 as in the file.
struct CardValues {
  std::array<std::string, 13> members;  // by CardMember
  std::string notes;                    // to flow over the note lines (when not empty)
  std::vector<TextChange> changes;      // values the card has no room for (LeftOut)
};

class CsvColumns {
 public:
  // The columns of `header` with the map applied. A kBadData error when no column is known and
  // the map names none, or when the map names a column the header lacks, saying so and listing
  // the columns found.
  static Result<CsvColumns> FromHeader(const std::vector<std::string>& header, const std::vector<ColumnMapEntry>& map);

  CardValues ValuesOf(const std::vector<std::string>& fields) const;

  // The header's columns that give no member (not empty ones), in header order.
  const std::vector<std::string>& ignored() const { return ignored_; }
  // True when every column is one of this program's own and there is no map: the values are a
  // card's, as this program writes them, to be stored as typed (formats/member_text.h); else
  // they are imported texts.
  bool card_data() const { return card_data_; }
  std::size_t column_count() const { return header_.size(); }

 private:
  struct Address {
    std::string label;  // "Home", "Address 1", ...
    int order = 0;
    int street = -1, street2 = -1, street3 = -1, city = -1, region = -1, postal = -1;
  };
  struct Candidate {
    int column;
    int order;
  };
  std::vector<std::string> header_;
  std::array<std::vector<Candidate>, 13> direct_;  // columns for members other than the address
  std::vector<Candidate> middle_, full_name_, notes_, emails_;
  bool card_data_ = true;
  std::vector<Address> addresses_;
  std::array<int, 13> mapped_;
  int mapped_notes_ = -1;
  std::vector<std::string> ignored_;

  // The steps of ValuesOf, in their order: each fills what its columns give.
  std::string HeaderOf(int col) const;  // the column's header, trimmed
  void TakeDirect(const std::vector<std::string>& fields, CardValues& v) const;      // one column a member
  void TakeMiddleName(const std::vector<std::string>& fields, CardValues& v) const;  // after the first name
  void TakeFullName(const std::vector<std::string>& fields, CardValues& v) const;    // when neither name is given
  void TakeAddress(const std::vector<std::string>& fields, CardValues& v) const;     // the first one given, whole
  // The address's columns into the card's address lines, city, state and zip code.
  static void PutAddress(const Address& a, const std::vector<std::string>& fields, CardValues& v);
  void TakeNotes(const std::vector<std::string>& fields, CardValues& v) const;  // unless note lines have columns
};

}  // namespace qb
