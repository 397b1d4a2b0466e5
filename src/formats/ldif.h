// LDIF address books (as Thunderbird and abook write them) read as contacts, one entry at a
// time, and a contact written as Thunderbird's LDIF; with sniffers telling vCard and LDIF
// files by their first bytes.
//
// An entry is its lines up to an empty line:
//
//   attr: value        the value as it stands after the blanks following ':'
//   attr:: base64      the value base64-encoded
//   attr:< url         a value by reference: not read (said in a problem)
//   # comment          skipped, with the lines continuing it
//   folding            a line beginning with one blank continues the line before it
//
// Attribute names do not mind letter case; options ("cn;lang-de") are dropped. "version: 1"
// at the top, dn, objectclass, modifytimestamp, mozillaUseHtmlMail and "changetype: add" are
// read over; an entry with another changetype (a change of an LDAP directory) is skipped. A
// value that is not UTF-8 is read as Windows-1252. Line breaks may be CRLF or LF. A
// UTF-8 byte-order mark at the start is skipped.
//
//   attribute(s)                                        Contact
//   givenName                                           given_name
//   sn, surname                                         family_name
//   cn (displayName when there is no cn)                formatted_name
//   mozillaNickname, xmozillanickname, nickname         nickname
//   mail (each), mozillaSecondEmail, xmozillasecondemail emails, in order
//   telephoneNumber, homePhone, mobile / cellphone,      phones, in order: types work, home, cell, fax,
//   facsimileTelephoneNumber / fax, pager / pagerphone   pager
//   street / streetaddress / postalAddress ($ = a line),  an address: street (with the second street line),
//   mozillaWorkStreet2 / streetaddress2, l / locality,   locality, region, postcode, country; type work
//   st, postalCode, c / countryname                      for Thunderbird (any mozilla... attribute)
//   mozillaHomeStreet / homePostalAddress, ...Street2,   an address of type home, after the one above
//   mozillaHomeLocalityName, ...State, ...PostalCode,
//   ...CountryName
//   o, ou, title                                        organization, department, title
//   birthyear, birthmonth, birthday                     birthday: "1980-04-01", "--0401" without a year
//                                                       (parts not of 4, 2 and 2 digits: extras, as below)
//   anniversary                                         anniversary
//   mozillaWorkUrl / workurl, mozillaHomeUrl / homeurl  urls
//   description                                         notes
//   mozillaCustom1..4 / custom1..4                      extra: X-CUSTOM1..4 (as Thunderbird's vCards)
//   objectclass groupOfNames, member (each)             kind "group", members (a DN with mail= as
//                                                       "mailto:" that address, any other as it is)
//   anything else                                       extra: X-LDIF-NAME:value (a second cn, sn, ...
//                                                       too), written back to LDIF under its name
//
// An entry holding nothing of a contact is skipped. Limits (formats/record_limits.h): an entry
// whose lines come to more than the limit is skipped, "LDIF entry longer than 4 MiB: entry
// skipped" (named at its first line), so reading holds about that much of one entry at most.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "contacts/contact.h"
#include "formats/record_limits.h"

namespace qb {

struct LdifProblem {
  int line = 0;  // from 1
  std::string text;
};

// The contacts of an LDIF stream, read one entry at a time.
class LdifReader {
 public:
  using ProblemSink = std::function<void(LdifProblem)>;

  // The problems met go to `problems` as they are met when it is given, else into problems().
  explicit LdifReader(std::istream& in, RecordLimits limits = {}, ProblemSink problems = nullptr)
      : in_(*in.rdbuf()), limits_(limits), sink_(std::move(problems)) {}

  // The next entry's contact; false at the end of the input.
  bool Next(Contact& contact);
  // The line where the entry of the last contact given begins, from 1.
  int line() const { return entry_line_; }
  std::vector<LdifProblem>& problems() { return problems_; }
  // The entries left out for their length so far.
  int skipped() const { return skipped_; }

 private:
  struct Line {
    int number = 0;
    std::string text;
  };
  // One line as it stands, at most the limit's length of it kept (`cut` when longer); false at
  // the end of the input.
  bool Physical(std::string& text, bool& cut);
  // The unfolded lines of the next entry (comments left out); false when the input has no more.
  bool Entry(std::vector<Line>& lines, int& first, bool& over);
  void Problem(int line, std::string text);

  std::streambuf& in_;
  RecordLimits limits_;
  ProblemSink sink_;
  bool started_ = false;
  int taken_ = 0;  // physical lines read so far
  int entry_line_ = 0;
  int skipped_ = 0;
  std::vector<LdifProblem> problems_;
};

struct LdifReadResult {
  std::vector<Contact> contacts;
  std::vector<LdifProblem> problems;
};

// Every contact of `bytes`, as LdifReader reads them (with no limits unless given). Suitable as
// a fuzz target: any bytes, any length.
LdifReadResult ReadLdif(std::string_view bytes, RecordLimits limits = RecordLimits::None());

// One contact (whose card is `card`: formats/contact_vcard.h ContactFilledFromCard) as an entry
// of Thunderbird's LDIF, ending in an empty line: dn "cn=NAME,mail=EMAIL", Thunderbird's
// object classes, then its attributes in the order above: the first two e-mails; one phone of
// each of Thunderbird's five kinds (a phone of a kind already written in a free one of work,
// home and mobile); a home address and one other (street lines after the first, extended
// address and post office box as the second street line); the first two URLs as work and home;
// the birthday in its three parts, the anniversary; X-CUSTOMn and X-LDIF- extras under their
// names. A group is a groupOfNames with a member for each member (and its X-LDIF- extras). A value that is not plain
// ASCII, or begins with a blank, ':' or '<', or ends with a blank, is base64; lines are folded
// at 76 octets. LF line ends. What LDIF has no place for (a third e-mail, vCard extras) is left
// out.
std::string WriteLdif(const Contact& contact, const CardRecord& card);

// Whether the first bytes of a file (any number of them) look like vCards: after a byte-order
// mark and blank lines, BEGIN:VCARD.
bool LooksLikeVCard(std::string_view head);
// Whether they look like LDIF: after a byte-order mark, blank lines, comments and "version: 1",
// a line beginning "dn:".
bool LooksLikeLdif(std::string_view head);

}  // namespace qb
