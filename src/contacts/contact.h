// Contact: everything a contact holds, in UTF-8, beyond what its card (cards/card_record.h) can
// hold: any number of e-mails, phones and postal addresses, dates, nickname, title, URLs, the
// whole notes, categories, the original texts of the card members the card shortened or
// transliterated, and every vCard property with no field here, kept verbatim so that a vCard
// read in is written out again without loss. A plain value: no store, no I/O.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// Types are lower-case words as vCard writes them ("home", "work", "cell", "fax", "voice",
// "pager", "text", "other"), several joined by ","; empty for none.
struct ContactEmail {
  std::string address;  // as given: "Ann.Lee@Example.com"
  std::string type;
  int pref = 0;  // 1 = the preferred one; 0 = no preference; 2..100 as vCard 4.0's PREF
  bool operator==(const ContactEmail&) const = default;
};

struct ContactPhone {
  std::string text;           // as given: "+44 20 7946 0958"
  std::string international;  // E.164 when the text can be read as a number ("+442079460958"), else empty
  std::string type;
  int pref = 0;
  bool operator==(const ContactPhone&) const = default;
};

struct ContactAddress {
  std::string type;
  int pref = 0;
  std::string po_box;
  std::string extended;  // "Suite 5", "Flat 2"
  std::string street;    // lines joined by "\n"
  std::string locality;  // city
  std::string region;    // state, county, province
  std::string postcode;
  std::string country;
  std::string label;     // the address as one printed text, when the source gave one
  bool operator==(const ContactAddress&) const = default;
};

struct Contact {
  std::string uid;       // never empty once stored
  std::string revision;  // vCard REV: "2027-01-04T12:00:00Z", or empty
  std::string kind;      // vCard 4.0 KIND: empty or "individual" for a person, "group", "org", "location"

  // The name as given (vCard N and FN).
  std::string formatted_name;
  std::string given_name;
  std::string family_name;
  std::string additional_names;
  std::string honorific_prefix;
  std::string honorific_suffix;
  std::string nickname;
  std::string organization;  // first component of ORG
  std::string department;    // the further components of ORG, joined by ";"
  std::string title;

  std::vector<ContactEmail> emails;
  std::vector<ContactPhone> phones;
  std::vector<ContactAddress> addresses;
  std::string birthday;     // as given: "1980-04-01", "--0401", "19800401"
  std::string anniversary;
  std::vector<std::string> urls;
  std::string notes;  // the whole notes text, line breaks kept
  std::vector<std::string> categories;
  std::vector<std::string> members;  // of a group: the members' UIDs or URIs (vCard MEMBER)

  // The original UTF-8 text of each card member the card shortened, transliterated or could
  // not hold, by the member's CSV name ("LastName" -> "Παπαδόπουλος").
  std::map<std::string, std::string> originals;

  // vCard properties with no field above, each one unfolded content line as read
  // ("X-SKYPE;TYPE=work:ann.lee", "PHOTO;ENCODING=b;TYPE=JPEG:..."), in the order read.
  std::vector<std::string> extra;

  bool operator==(const Contact&) const = default;

  bool is_group() const { return kind == "group"; }
  // The preferred e-mail: the lowest pref other than 0, else the first; empty when none.
  std::string PreferredEmail() const;
  // Every e-mail, the preferred first, the rest in order.
  std::vector<std::string> EmailsInPreference() const;
};

}  // namespace qb
