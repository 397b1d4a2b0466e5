/*
 * Tests the conversion between CSV rows and Contact values in both directions, and the import of
 * whole files. Rows are read by matching a header to columns with ContactColumns::FromHeader and
 * passing the fields to ContactOf; they are written with ContactCsvHeader and ContactCsvLine for a
 * chosen layout. Helpers near the top turn one CSV line into fields, read a sparse row, and send a
 * contact out and back, so that a test mostly compares two whole contacts. Expected contacts
 * usually leave the international phone form empty and get it from Dialled just before the
 * comparison. The last tests go through ImportCsv, where a card and a contact come from the same
 * record and a summary lists what was left out.
 */
#include "formats/contact_csv.h"

#include <gtest/gtest.h>

#include <map>

#include "formats/csv_cards.h"
#include "formats/csv_import.h"
#include "formats/csv_reader.h"
#include "formats/phone_number.h"

namespace qb {

// A contact as text, for the messages of failed comparisons.
void PrintTo(const Contact& c, std::ostream* os) {
  *os << "{uid=" << c.uid << " fn=" << c.formatted_name << " n=" << c.family_name << ";" << c.given_name << ";"
      << c.additional_names << ";" << c.honorific_prefix << ";" << c.honorific_suffix << " nick=" << c.nickname
      << " org=" << c.organization << ";" << c.department << " title=" << c.title << " bday=" << c.birthday
      << " anniv=" << c.anniversary << " notes=[" << c.notes << "]";
  // gtest finds PrintTo by argument-dependent lookup, so it must stay in namespace qb and not move
  // into the unnamed namespace below. Otherwise a failed comparison would fall back to a dump of
  // raw bytes.
  for (const ContactEmail& e : c.emails) *os << " email=" << e.address << "/" << e.type << "/" << e.pref;
  for (const ContactPhone& p : c.phones) *os << " tel=" << p.text << "/" << p.international << "/" << p.type << "/" << p.pref;
  // Street and label stand in brackets, like the notes above, because they can hold line breaks
  // and their ends would be hard to see in a message.
  for (const ContactAddress& a : c.addresses)
    *os << " adr=" << a.type << "/" << a.pref << "/" << a.po_box << "/" << a.extended << "/[" << a.street << "]/"
        << a.locality << "/" << a.region << "/" << a.postcode << "/" << a.country << "/[" << a.label << "]";
  for (const std::string& u : c.urls) *os << " url=" << u;
  for (const std::string& k : c.categories) *os << " cat=" << k;
  // The key is the name of a card member and the value is the text it was given, as in LastName=Ø
  // in the import test below.
  for (const auto& [m, o] : c.originals) *os << " orig " << m << "=" << o;
  *os << "}";
}

namespace {

// Gives the fields of the first record of the text, whether that is a header or a row. Line breaks
// inside quotes belong to a field, so a multi-line note still counts as one record. An unparsable
// or empty text gives an empty vector, and the check is EXPECT because ASSERT cannot be used in a
// function that returns a value.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<CsvRecord> records;
  EXPECT_TRUE(ParseCsv(line, records).ok());
  return records.empty() ? std::vector<std::string>{} : records[0].fields;
}

// The contact with the international form of each phone that reads as one, as reading gives it.
Contact Dialled(Contact c) {
  // Overwrites whatever international form was there, so expected contacts can leave it empty. The
  // contact is taken by value and the caller's copy stays as it was. Literal results of the phone
  // reading are checked in the import test below, where "212 555 0000" must give "+12125550000".
  for (ContactPhone& p : c.phones) p.international = ReadPhone(p.text).international;
  return c;
}

// The contact of one record of `header` with the named columns set.
Contact Read(const std::vector<std::string>& header, const std::map<std::string, std::string>& values,
             const std::vector<ColumnMapEntry>& map = {}) {
  // With the default empty map the columns are recognized by their names alone; a map assigns them
  // explicitly, as the test with German column names does.
  auto columns = ContactColumns::FromHeader(header, map);
  EXPECT_TRUE(columns.ok()) << columns.status().message();
  std::vector<std::string> fields;
  for (const std::string& h : header) {
    auto it = values.find(h);
    // A column without a value becomes an empty field, which keeps the row as long as the header
    // and each value under its own column. A key must be spelled exactly as in the header, since
    // keys that match no header name are not looked up.
    fields.push_back(it == values.end() ? "" : it->second);
  }
  // A header that was refused has already failed the test above; the empty contact avoids
  // dereferencing an error result.
  return columns.ok() ? columns->ContactOf(fields) : Contact{};
}

// Written in a layout and read back through its header.
Contact RoundTrip(CsvLayout layout, const Contact& contact, const CardRecord& card = {}) {
  // The header is taken from the writer too and read back without a map, so a round trip also
  // proves that the reader recognizes the column names the layout writes.
  const std::vector<std::string> header = Fields(ContactCsvHeader(layout));
  const std::string line = ContactCsvLine(layout, contact, card);
  // The row must bring its own line end, because callers build a file by appending rows directly
  // to the header.
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  std::vector<std::string> fields = Fields(line);
  // Quoting is checked here: an unquoted comma in a value would give more fields than columns and
  // shift the values after it.
  EXPECT_EQ(fields.size(), header.size());
  auto columns = ContactColumns::FromHeader(header, {});
  EXPECT_TRUE(columns.ok());
  return columns->ContactOf(fields);
}

// Headers as the programs export them (their documented column names).
const char* kGoogle =
    "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,Name Prefix,"
    "Name Suffix,Nickname,File As,Organization Name,Organization Title,Organization Department,Birthday,Notes,"
    "Photo,Labels,E-mail 1 - Label,E-mail 1 - Value,E-mail 2 - Label,E-mail 2 - Value,Phone 1 - Label,"
    "Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,Address 1 - Label,Address 1 - Formatted,Address 1 - Street,"
    "Address 1 - City,Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,"
    "Address 1 - Extended Address,Website 1 - Label,Website 1 - Value,Event 1 - Label,Event 1 - Value";
// Here the labels stand in Type columns, the groups in Group Membership and the organization in
// numbered columns, where kGoogle has Label, Labels and Organization Name. Both forms have to be
// recognized.
const char* kGoogleOld =
    "Name,Given Name,Additional Name,Family Name,Yomi Name,Given Name Yomi,Additional Name Yomi,Family Name Yomi,"
    "Name Prefix,Name Suffix,Initials,Nickname,Short Name,Maiden Name,Birthday,Gender,Location,Billing Information,"
    "Directory Server,Mileage,Occupation,Hobby,Sensitivity,Priority,Subject,Notes,Language,Photo,Group Membership,"
    "E-mail 1 - Type,E-mail 1 - Value,E-mail 2 - Type,E-mail 2 - Value,Phone 1 - Type,Phone 1 - Value,"
    "Address 1 - Type,Address 1 - Formatted,Address 1 - Street,Address 1 - City,Address 1 - PO Box,"
    "Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,Address 1 - Extended Address,"
    "Organization 1 - Type,Organization 1 - Name,Organization 1 - Yomi Name,Organization 1 - Title,"
    "Organization 1 - Department,Organization 1 - Symbol,Organization 1 - Location,"
    "Organization 1 - Job Description,Website 1 - Type,Website 1 - Value";
// Serves twice: as a header to read, and as the exact text the Outlook preset must write after a
// byte order mark. Adding, renaming or moving a column here changes what the preset is held to.
const char* kOutlook =
    "First Name,Middle Name,Last Name,Title,Suffix,Nickname,Given Yomi,Surname Yomi,E-mail Address,"
    "E-mail 2 Address,E-mail 3 Address,Home Phone,Home Phone 2,Business Phone,Business Phone 2,Mobile Phone,"
    "Car Phone,Other Phone,Primary Phone,Pager,Business Fax,Home Fax,Other Fax,Company Main Phone,Callback,"
    "Radio Phone,Telex,TTY/TDD Phone,IMAddress,Job Title,Department,Company,Office Location,Manager's Name,"
    "Assistant's Name,Assistant's Phone,Company Yomi,Business Street,Business City,Business State,"
    "Business Postal Code,Business Country/Region,Home Street,Home City,Home State,Home Postal Code,"
    "Home Country/Region,Other Street,Other City,Other State,Other Postal Code,Other Country/Region,"
    "Personal Web Page,Spouse,Schools,Hobby,Location,Web Page,Birthday,Anniversary,Notes";
// The desktop program's older export: a Categories column, streets of three lines.
const char* kOutlookDesktop =
    "Title,First Name,Middle Name,Last Name,Suffix,Company,Department,Job Title,Business Street,Business Street 2,"
    "Business Street 3,Business City,Business State,Business Postal Code,Business Country/Region,Home Street,"
    "Home Street 2,Home Street 3,Home City,Home State,Home Postal Code,Home Country/Region,Business Fax,"
    "Business Phone,Home Phone,Mobile Phone,Birthday,Categories,E-mail Address,E-mail Type,E-mail Display Name,"
    "E-mail 2 Address,Notes,Web Page";
// The closing comma makes one more column with an empty name. It belongs to the header the
// Thunderbird preset must write, so rows in that layout need a matching empty last field.
const char* kThunderbird =
    "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,Home Phone,"
    "Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,Home ZipCode,"
    "Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,Job Title,"
    "Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,Custom 2,"
    "Custom 3,Custom 4,Notes,";

// One header to read and the contact it must give. The values name just the columns that are
// filled, and the contact leaves out the international phone forms, which the test adds. The name
// becomes part of the test's name, so it must be unique and consist of letters and digits.
struct HeaderCase {
  std::string name;
  std::string header;
  std::map<std::string, std::string> values;
  Contact contact;
};

class ContactHeaders : public testing::TestWithParam<HeaderCase> {};

// Whole contacts are compared, so a value that also lands in a field where it does not belong
// fails the case just like a missing one.
TEST_P(ContactHeaders, GiveTheContactEveryColumnItHolds) {
  const HeaderCase& c = GetParam();
  EXPECT_EQ(Read(Fields(c.header), c.values), Dialled(c.contact));
}

// Starts from a default Contact and lets the lambda set the fields a case expects. What the lambda
// leaves alone is thereby expected to be empty.
Contact Expected(std::function<void(Contact&)> fill) {
  Contact c;
  fill(c);
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContactHeaders,
    testing::Values(
        HeaderCase{"Google", kGoogle,
                   {{"First Name", "Jürgen"}, {"Middle Name", "K"}, {"Last Name", "Groß"}, {"Name Prefix", "Dr."},
                    {"Nickname", "Jo"}, {"Organization Name", "Fabrik"}, {"Organization Title", "Chef"},
                    {"Organization Department", "Bau"}, {"Birthday", "1970-05-06"}, {"Notes", "line one\nline two"},
                    {"Labels", "* myContacts ::: Friends ::: Work"}, {"E-mail 1 - Label", "* Home"},
                    {"E-mail 1 - Value", "j@example.org ::: jk@example.org"}, {"E-mail 2 - Label", "Work"},
                    {"E-mail 2 - Value", "jk@fabrik.de"}, {"Phone 1 - Label", "Mobile"},
                    {"Phone 1 - Value", "+49 171 5550000"}, {"Phone 2 - Label", "Work Fax"},
                    {"Phone 2 - Value", "+1 212-555-0000"}, {"Address 1 - Label", "Home"},
                    {"Address 1 - Street", "Hauptstraße 1\nHinterhaus"}, {"Address 1 - City", "Berlin"},
                    {"Address 1 - Postal Code", "10115"}, {"Address 1 - Country", "Germany"},
                    {"Address 1 - Extended Address", "3. OG"}, {"Website 1 - Value", "https://example.org"},
                    {"Event 1 - Label", "Anniversary"}, {"Event 1 - Value", "1999-09-09"}},
                   Expected([](Contact& c) {
                     c.given_name = "Jürgen";
                     c.additional_names = "K";
                     c.family_name = "Groß";
                     c.honorific_prefix = "Dr.";
                     c.nickname = "Jo";
                     c.organization = "Fabrik";
                     c.title = "Chef";
                     c.department = "Bau";
                     c.birthday = "1970-05-06";
                     // The event becomes the anniversary because its label says so; the date alone
                     // would not tell which field it belongs to.
                     c.anniversary = "1999-09-09";
                     c.notes = "line one\nline two";
                     // The Labels cell holds three names separated by " ::: ". The starred "*
                     // myContacts" is not kept as a category, which leaves Friends and Work.
                     c.categories = {"Friends", "Work"};
                     c.emails = {{"j@example.org", "home", 1}, {"jk@example.org", "home", 0}, {"jk@fabrik.de", "work", 0}};
                     // Labels are turned into the contact's own type words: Mobile becomes cell,
                     // and Work Fax becomes the two types work and fax joined by a comma. Without
                     // a star the pref stays 0.
                     c.phones = {{"+49 171 5550000", "", "cell", 0}, {"+1 212-555-0000", "", "work,fax", 0}};
                     ContactAddress a;
                     a.type = "home";
                     a.street = "Hauptstraße 1\nHinterhaus";
                     // The extended address has a field of its own and is not joined to the
                     // street, even though the street has two lines already.
                     a.extended = "3. OG";
                     a.locality = "Berlin";
                     a.postcode = "10115";
                     a.country = "Germany";
                     c.addresses = {a};
                     c.urls = {"https://example.org"};
                   })},
        HeaderCase{"GoogleOlder", kGoogleOld,
                   {{"Name", "Ann Lee"}, {"Given Name", "Ann"}, {"Family Name", "Lee"}, {"Group Membership", "* myContacts"},
                    {"E-mail 1 - Type", "* Other"}, {"E-mail 1 - Value", "ann@example.org"},
                    {"Phone 1 - Type", "Home"}, {"Phone 1 - Value", "+44 20 7946 0958"},
                    {"Address 1 - Type", "Work"}, {"Address 1 - Formatted", "1 Main St\nLondon SW1A 2AA"},
                    {"Address 1 - Street", "1 Main St"}, {"Address 1 - City", "London"},
                    {"Address 1 - Postal Code", "SW1A 2AA"}, {"Organization 1 - Name", "Acme"},
                    {"Organization 1 - Title", "CEO"}},
                   Expected([](Contact& c) {
                     // The Name column gives the formatted name and does not replace the given and
                     // family names, which come from their own columns.
                     c.formatted_name = "Ann Lee";
                     c.given_name = "Ann";
                     c.family_name = "Lee";
                     c.organization = "Acme";
                     c.title = "CEO";
                     // Star and label are taken apart in Type columns as well: "* Other" gives
                     // type other and pref 1. The group "* myContacts" leaves the categories empty
                     // here.
                     c.emails = {{"ann@example.org", "other", 1}};
                     c.phones = {{"+44 20 7946 0958", "", "home", 0}};
                     ContactAddress a;
                     a.type = "work";
                     a.street = "1 Main St";
                     a.locality = "London";
                     a.postcode = "SW1A 2AA";
                     // The formatted address is kept as the label next to the separate parts; it
                     // is not used instead of them.
                     a.label = "1 Main St\nLondon SW1A 2AA";
                     c.addresses = {a};
                   })},
        HeaderCase{"Outlook", kOutlook,
                   {{"First Name", "Bo"}, {"Last Name", "Chan"}, {"Title", "Mr."}, {"Suffix", "Jr."},
                    {"Company", "Widgets"}, {"Job Title", "Buyer"}, {"E-mail Address", "bo@widgets.com"},
                    {"E-mail 2 Address", "bo@home.net"}, {"Business Phone", "512 555 0101"},
                    {"Mobile Phone", "512 555 0199"}, {"Business Fax", "512 555 0102"},
                    {"Primary Phone", "512 555 0100"}, {"Business Street", "9 Work Rd"}, {"Business City", "Austin"},
                    {"Business State", "TX"}, {"Business Postal Code", "73301"}, {"Home Street", "3 Home Ln"},
                    {"Home City", "Austin"}, {"Home Country/Region", "USA"}, {"Web Page", "http://widgets.com"},
                    {"Birthday", "4/1/1980"}, {"Anniversary", "0/0/00"}, {"Notes", "golf"}},
                   Expected([](Contact& c) {
                     c.given_name = "Bo";
                     c.family_name = "Chan";
                     // Title is the name prefix in this header, and the position comes from Job
                     // Title. Mixing them up would make Mr. the contact's job.
                     c.honorific_prefix = "Mr.";
                     c.honorific_suffix = "Jr.";
                     c.organization = "Widgets";
                     c.title = "Buyer";
                     // The header has no column for the type of an e-mail, so type and pref stay
                     // empty and the column order is what tells the addresses apart.
                     c.emails = {{"bo@widgets.com", "", 0}, {"bo@home.net", "", 0}};
                     // Phones come in the order of the header's columns: Business Phone, Mobile
                     // Phone, Primary Phone, then Business Fax. Primary Phone names no kind of
                     // line, so it gives an empty type with pref 1.
                     c.phones = {{"512 555 0101", "", "work", 0},
                                 {"512 555 0199", "", "cell", 0},
                                 {"512 555 0100", "", "", 1},
                                 {"512 555 0102", "", "work,fax", 0}};
                     // The business columns precede the home columns, so the work address comes
                     // first. The Other columns are empty and must not add a third, empty address.
                     ContactAddress work, home;
                     work.type = "work";
                     work.street = "9 Work Rd";
                     work.locality = "Austin";
                     work.region = "TX";
                     work.postcode = "73301";
                     home.type = "home";
                     home.street = "3 Home Ln";
                     home.locality = "Austin";
                     home.country = "USA";
                     c.addresses = {work, home};
                     c.urls = {"http://widgets.com"};
                     // Dates are read month first: 4/1/1980 is the first of April. The anniversary
                     // 0/0/00 is no date and leaves the field empty.
                     c.birthday = "1980-04-01";
                     c.notes = "golf";
                   })},
        HeaderCase{"OutlookDesktop", kOutlookDesktop,
                   {{"First Name", "Cy"}, {"Business Street", "1 Plaza"}, {"Business Street 2", "Floor 9"},
                    {"Business Street 3", "Room 3"}, {"Categories", "Clients;Golf"}, {"E-mail Address", "cy@x.com"},
                    {"E-mail Type", "SMTP"}, {"E-mail Display Name", "Cy (cy@x.com)"}, {"Home Phone", "555-0100"}},
                   Expected([](Contact& c) {
                     c.given_name = "Cy";
                     ContactAddress work;
                     work.type = "work";
                     // The three street columns become lines of one street, in the order of their
                     // numbers.
                     work.street = "1 Plaza\nFloor 9\nRoom 3";
                     c.addresses = {work};
                     // In this export the semicolon separates the categories, where Google's cells
                     // use " ::: ".
                     c.categories = {"Clients", "Golf"};
                     // SMTP in the E-mail Type column is not a type such as home or work and must
                     // not be taken for one. The display name does not appear in the contact
                     // either.
                     c.emails = {{"cy@x.com", "", 0}};
                     c.phones = {{"555-0100", "", "home", 0}};
                   })},
        HeaderCase{"Thunderbird", kThunderbird,
                   {{"First Name", "Eve"}, {"Last Name", "Fox"}, {"Display Name", "Eve Fox"}, {"Nickname", "evie"},
                    {"Primary Email", "eve@example.org"}, {"Secondary Email", "fox@example.net"},
                    {"Work Phone", "503.555.0000"}, {"Fax Number", "503.555.0001"}, {"Mobile Number", "+33 6 12 34 56 78"},
                    {"Home Address", "12 Rue X"}, {"Home Address 2", "Bât. B"}, {"Home City", "Paris"},
                    {"Home ZipCode", "75001"}, {"Home Country", "France"}, {"Job Title", "Dev"}, {"Department", "Web"},
                    {"Organization", "Mozilla"}, {"Web Page 1", "https://a.example"}, {"Web Page 2", "https://b.example"},
                    {"Birth Year", "1985"}, {"Birth Month", "7"}, {"Birth Day", "4"}, {"Custom 1", "x"}, {"Notes", "tea"}},
                   Expected([](Contact& c) {
                     c.formatted_name = "Eve Fox";
                     c.given_name = "Eve";
                     c.family_name = "Fox";
                     c.nickname = "evie";
                     c.title = "Dev";
                     c.department = "Web";
                     c.organization = "Mozilla";
                     c.emails = {{"eve@example.org", "", 0}, {"fox@example.net", "", 0}};
                     // Again in header order. Fax Number says neither home nor work, so the type
                     // is fax alone.
                     c.phones = {{"503.555.0000", "", "work", 0},
                                 {"503.555.0001", "", "fax", 0},
                                 {"+33 6 12 34 56 78", "", "cell", 0}};
                     ContactAddress home;
                     home.type = "home";
                     home.street = "12 Rue X\nBât. B";
                     home.locality = "Paris";
                     home.postcode = "75001";
                     home.country = "France";
                     c.addresses = {home};
                     c.urls = {"https://a.example", "https://b.example"};
                     // The birthday is put together from three columns, with month and day padded
                     // to two digits: 1985, 7 and 4 give 1985-07-04.
                     c.birthday = "1985-07-04";
                     c.notes = "tea";
                     // Contact has no field for a custom column, so its value is kept as a
                     // property line in extra. The writer finds the column again by that property
                     // name.
                     c.extra = {"X-CUSTOM1:x"};
                   })},
        HeaderCase{"ThunderbirdCompanyOnlyAndBirthdayWithoutYear", kThunderbird,
                   {{"Display Name", "ACME Corp."}, {"Organization", "ACME Corp."}, {"Birth Month", "12"},
                    {"Birth Day", "24"}},
                   Expected([](Contact& c) {
                     c.formatted_name = "ACME Corp.";
                     c.organization = "ACME Corp.";
                     // Without a year the date takes the vCard form of two hyphens, month and day,
                     // so 12 and 24 give --1224. Inventing a year would make it a false full date.
                     c.birthday = "--1224";
                   })},
        HeaderCase{"PlainNames", "Name,Email,Phone,Mobile,City,Zip,Country,Website",
                   {{"Name", "Al Roe"}, {"Email", "al@example.org"}, {"Phone", "212 555 0000"},
                    {"Mobile", "+33 6 12 34 56 78"}, {"City", "Lyon"}, {"Zip", "69001"}, {"Country", "France"},
                    {"Website", "https://al.example"}},
                   Expected([](Contact& c) {
                     c.formatted_name = "Al Roe";
                     c.emails = {{"al@example.org", "", 0}};
                     c.phones = {{"212 555 0000", "", "", 0}, {"+33 6 12 34 56 78", "", "cell", 0}};
                     // City, Zip and Country have no home or work in their names, and together
                     // they make one address without a type.
                     ContactAddress a;
                     a.locality = "Lyon";
                     a.postcode = "69001";
                     a.country = "France";
                     c.addresses = {a};
                     c.urls = {"https://al.example"};
                   })},
        HeaderCase{"OwnCardColumnsOnly",
                   "FirstName,LastName,Company,Address1,Address2,City,State,ZipCode,Phone,Note1,Note2,Note3,Code",
                   {{"FirstName", "Ann"}, {"LastName", "Öst"}, {"Address1", "1 Main St"}, {"Address2", "Suite 2"},
                    {"City", "Springfield"}, {"State", "Illinois"}, {"ZipCode", "62701"}, {"Phone", "(217)555-1234"},
                    {"Note1", "first"}, {"Note3", "third"}, {"Code", "X"}},
                   Expected([](Contact& c) {
                     c.given_name = "Ann";
                     c.family_name = "Öst";
                     ContactAddress a;
                     // Address1 and Address2 are two lines of one street, not two addresses.
                     a.street = "1 Main St\nSuite 2";
                     a.locality = "Springfield";
                     a.region = "Illinois";
                     a.postcode = "62701";
                     c.addresses = {a};
                     c.phones = {{"(217)555-1234", "", "", 0}};
                     // The three notes are joined as lines. The empty Note2 keeps its line, so the
                     // third note stays on line three: "first", an empty line, "third". The Code
                     // column has no counterpart in the contact.
                     c.notes = "first\n\nthird";
                   })}),
    [](const testing::TestParamInfo<HeaderCase>& p) { return p.param.name; });

// A contact every layout can hold whole.
Contact Plain() {
  // No prefs, categories or anniversary are set, because at least one preset would not give them
  // back. A test that needs them adds them for the layouts that can.
  Contact c;
  c.given_name = "Zoë";
  c.family_name = "Παπαδόπουλος";
  c.nickname = "Zo";
  c.organization = "Ταβέρνα, Ltd";
  c.title = "Owner";
  c.department = "Kitchen";
  c.emails = {{"zoe@example.gr", "home", 0}, {"zoe@taverna.gr", "work", 0}};
  // The work phone stands before the cell phone as their columns do in the Outlook and Thunderbird
  // headers. Reading goes by column order, so the reverse order would not survive those two
  // layouts.
  c.phones = {{"+30 21 0123 4567", "", "work", 0}, {"+30 69 1234 5678", "", "cell", 0}};
  ContactAddress a;
  a.type = "home";
  // Quotes and a line break make the writer quote the cell and double the inner quotes. Two lines
  // are also what Thunderbird can place in its Home Address and Home Address 2 columns.
  a.street = "Odos 1\nFlat \"2\"";
  a.locality = "Αθήνα";
  a.region = "Attica";
  a.postcode = "105 57";
  a.country = "Greece";
  c.addresses = {a};
  c.urls = {"https://taverna.gr"};
  c.birthday = "1975-03-25";
  c.notes = "Line one,\nline \"two\"";
  return Dialled(c);
}

TEST(ContactLayouts, ARoundTripThroughEachPresetKeepsWhatItHolds) {
  const Contact plain = Plain();
  // Outlook and Thunderbird have no types of e-mail addresses: their order is kept.
  Contact untyped = plain;
  for (ContactEmail& e : untyped.emails) e.type.clear();
  EXPECT_EQ(RoundTrip(CsvLayout::kOutlook, plain), untyped);
  EXPECT_EQ(RoundTrip(CsvLayout::kThunderbird, plain), untyped);
  Contact google = plain;
  // From here the contact gets what Google's layout has columns for beyond the plain one: labels,
  // an event, the star of a preferred e-mail, the extended address and the PO box.
  google.categories = {"Family", "Greek"};
  google.anniversary = "2001-06-30";
  google.emails[0].pref = 1;
  google.addresses[0].extended = "Top floor";
  google.addresses[0].po_box = "PO 9";
  // Extra properties are kept as escaped vCard text. The value here is Zo\,e, and it must come
  // back with its backslash after being a plain cell in between. The photo is a URL, which the
  // Photo column can hold.
  google.extra = {"X-PHONETIC-FIRST-NAME:Zo\\,e", "X-PHONETIC-LAST-NAME:Papadopoulos",
                  "PHOTO;VALUE=uri:https://photos.example/zoe.jpg"};
  EXPECT_EQ(RoundTrip(CsvLayout::kGoogle, google), google);
  Contact outlook = plain;
  // Outlook's header has Yomi columns for the surname and the company, and these two properties
  // come back through them.
  outlook.extra = {"X-PHONETIC-LAST-NAME:Papadopoulos", "X-PHONETIC-ORG:Taverna"};
  for (ContactEmail& e : outlook.emails) e.type.clear();
  EXPECT_EQ(RoundTrip(CsvLayout::kOutlook, outlook), outlook);
  Contact thunderbird = untyped;
  // The numbers pick the columns Custom 2 and Custom 4, and the gaps at 1 and 3 must not move
  // them. The line break is stored escaped and has to return in that form.
  thunderbird.extra = {"X-CUSTOM2:two\\nlines", "X-CUSTOM4:four"};
  EXPECT_EQ(RoundTrip(CsvLayout::kThunderbird, thunderbird), thunderbird);
  // A property that is no column of the layout is not written; a photo that is no URL neither.
  Contact other = untyped;
  other.extra = {"X-SKYPE:zoe", "PHOTO;ENCODING=b;TYPE=JPEG:AAAA"};
  EXPECT_EQ(RoundTrip(CsvLayout::kThunderbird, other), untyped);
  // Google's layout does keep e-mail types, so they are put back first and the result is compared
  // with the typed contact.
  other.emails = plain.emails;
  EXPECT_EQ(RoundTrip(CsvLayout::kGoogle, other), plain);
}

TEST(ContactLayouts, OursKeepsEveryEmailPhoneAndAddress) {
  Contact c = Plain();
  c.uid = "urn:uuid:1b4e28ba-2fa1-11d2-883f-0016d3cca427";
  c.formatted_name = "Zoë P.";
  c.honorific_prefix = "Ms";
  c.honorific_suffix = "PhD";
  c.additional_names = "M";
  c.anniversary = "--0630";
  c.categories = {"Family", "Greek"};
  // Adds prefs 0 to 3, with type work on the odd ones. With the two from Plain that makes six
  // e-mails for three pairs of Email columns; below, four phones meet three pairs and three
  // addresses meet two groups. The surplus has to come back too, with its types, prefs and order.
  for (int i = 0; i < 4; ++i) c.emails.push_back({"more" + std::to_string(i) + "@example.org", i % 2 ? "work" : "", i});
  c.phones.push_back({"555-0100", "", "home,fax", 2});
  c.phones.push_back({"555-0101", "", "", 0});
  ContactAddress b, d;
  b.type = "work";
  b.pref = 1;
  b.street = "2 Side St";
  b.label = "2 Side St, Athens";
  // This address has neither type nor street, so the reader must accept an address from its
  // locality and country alone.
  d.locality = "Sparta";
  d.country = "Greece";
  c.addresses.push_back(b);
  c.addresses.push_back(d);
  c.urls.push_back("https://zoe.example");
  c = Dialled(c);
  // The UID set above matters: with it the contact's own columns are read, not the card's.
  EXPECT_EQ(RoundTrip(CsvLayout::kOwn, c), c);
}

TEST(ContactLayouts, OursKeepsTodaysColumnsByteForByteAndAddsTheContactAfterThem) {
  CardRecord card;
  card.FirstName = "ANN";
  card.LastName = "O'BRIEN, JR";
  card.Phone = "2125550000";
  card.Code = "X";
  std::string own = CardCsvLine(card);
  // Cuts off the closing CRLF, so that the card's part can be compared as the beginning of a
  // longer row. The header is cut in the same way below.
  own.resize(own.size() - 2);
  const std::string header = ContactCsvHeader(CsvLayout::kOwn);
  std::string today = CardsCsvHeader();
  today.resize(today.size() - 2);
  EXPECT_EQ(header.substr(0, today.size() + 1), today + ",");
  // The names and their order are fixed as literal text, so that renaming or moving a column is
  // noticed here. A round trip alone would not show it, since writer and reader would change
  // together.
  EXPECT_EQ(header.substr(today.size() + 1),
            "UID,FullName,GivenName,MiddleName,FamilyName,NamePrefix,NameSuffix,Nickname,Organization,Department,"
            "JobTitle,Email1,Email1Type,Email2,Email2Type,Email3,Email3Type,Phone1,Phone1Type,Phone2,Phone2Type,"
            "Phone3,Phone3Type,Postal1Type,Postal1Street,Postal1Extended,Postal1POBox,Postal1City,Postal1Region,"
            "Postal1Code,Postal1Country,Postal1Label,Postal2Type,Postal2Street,Postal2Extended,Postal2POBox,"
            "Postal2City,Postal2Region,Postal2Code,Postal2Country,Postal2Label,Birthday,Anniversary,WebPages,"
            "Categories,Notes\r\n");
  Contact c;
  c.uid = "u1";
  c.emails = {{"ann@example.org", "work", 1}};
  const std::string line = ContactCsvLine(CsvLayout::kOwn, c, card);
  // The 4 is the length of ",u1,": the row is the card's columns unchanged, followed at once by
  // the UID.
  EXPECT_EQ(line.substr(0, own.size() + 4), own + ",u1,");
  // Type and pref share one cell, which holds a comma and is therefore quoted.
  EXPECT_NE(line.find(",ann@example.org,\"work,pref\","), std::string::npos);
  // A card without a contact: its columns alone, the rest empty.
  const std::string bare = ContactCsvLine(CsvLayout::kOwn, Contact{}, card);
  // Taking the 13 card columns from the header leaves 46 contact columns. Each is empty and adds
  // one comma, so the row is the card's text, 46 commas and CRLF.
  EXPECT_EQ(bare, own + std::string(Fields(header).size() - 13, ',') + "\r\n");
}

TEST(ContactLayouts, ARowWithoutUidTakesTheCardColumnsAsTheContact) {
  CardRecord card;
  card.FirstName = "ANN";
  card.LastName = "LEE";
  card.Phone = "2125550000";
  card.Address1 = "1 MAIN ST";
  card.City = "BOSTON";
  card.State = "MA";
  card.Note1 = "HELLO";
  Contact expected;
  expected.given_name = "ANN";
  expected.family_name = "LEE";
  // The card was given the digits 2125550000, and the row carries them as (212)555-0000. The
  // contact keeps that text as it was read.
  expected.phones = {{"(212)555-0000", "", "", 0}};
  ContactAddress a;
  a.street = "1 MAIN ST";
  a.locality = "BOSTON";
  a.region = "MA";
  expected.addresses = {a};
  expected.notes = "HELLO";
  expected = Dialled(expected);
  // The empty contact has no UID, and that makes the reader fall back to the card's columns.
  EXPECT_EQ(RoundTrip(CsvLayout::kOwn, Contact{}, card), expected);
  // The presets write a card without a contact from its members.
  EXPECT_EQ(RoundTrip(CsvLayout::kGoogle, Contact{}, card), expected);
  // With a UID the further columns are the whole contact: the card's phone is no second one.
  Contact c;
  c.uid = "u2";
  // Family name, address and notes are empty here while the card has LEE, 1 MAIN ST and HELLO. If
  // the reader mixed the two sources, those values would show up in the result.
  c.given_name = "Ann";
  c.phones = {{"+1 212 555 0000", "+12125550000", "cell", 0}};
  EXPECT_EQ(RoundTrip(CsvLayout::kOwn, c, card), c);
}

TEST(ContactLayouts, PresetHeadersAreThoseTheProgramsExport) {
  // Each preset's header holds every column of the program's export it writes to, in order.
  EXPECT_EQ(ContactCsvHeader(CsvLayout::kOutlook), "\xEF\xBB\xBF" + std::string(kOutlook) + "\r\n");
  // Compared as one text, including the trailing comma. Unlike Outlook's, this header starts
  // without a byte order mark.
  EXPECT_EQ(ContactCsvHeader(CsvLayout::kThunderbird), std::string(kThunderbird) + "\r\n");
  const std::vector<std::string> google = Fields(ContactCsvHeader(CsvLayout::kGoogle));
  // Presence is what counts for Google, because the preset's header goes beyond this list: a test
  // below finds E-mail 3 and Phone 3 columns in it.
  for (const std::string& name : Fields(kGoogle)) {
    EXPECT_NE(std::find(google.begin(), google.end(), name), google.end()) << name;
  }
  // Names are matched without regard to case, and an unknown one gives nullopt instead of some
  // default layout.
  EXPECT_EQ(CsvPresetNamed("Google"), CsvLayout::kGoogle);
  EXPECT_EQ(CsvPresetNamed("outlook"), CsvLayout::kOutlook);
  EXPECT_EQ(CsvPresetNamed("thunderbird"), CsvLayout::kThunderbird);
  EXPECT_EQ(CsvPresetNamed("excel"), std::nullopt);
}

TEST(ContactLayouts, PresetsPutEachValueInItsProgramsColumn) {
  Contact c;
  c.given_name = "Al";
  // The preferred address is listed second, yet it must be written to the first e-mail column,
  // since its position is how these programs can tell it.
  c.emails = {{"second@x.org", "", 0}, {"first@x.org", "", 1}};
  // The texts are mere digits, so the expected tables show at a glance which phone went to which
  // column.
  c.phones = {{"1", "", "home,fax", 0}, {"2", "", "pager", 0}, {"3", "", "", 0}, {"4", "", "work", 0}};
  c.birthday = "19800401";
  // The Outlook header begins with a byte order mark. The first column must still come out as
  // "First Name", so the parser has to drop the mark.
  const std::vector<std::string> header = Fields(ContactCsvHeader(CsvLayout::kOutlook));
  const std::vector<std::string> row = Fields(ContactCsvLine(CsvLayout::kOutlook, c, {}));
  std::map<std::string, std::string> set;
  // Gathers the filled cells by column name. Comparing the whole map afterwards also proves that
  // no other column was written.
  for (std::size_t i = 0; i < header.size(); ++i)
    if (!row[i].empty()) set[header[i]] = row[i];
  EXPECT_EQ(set, (std::map<std::string, std::string>{{"First Name", "Al"},
                                                     {"E-mail Address", "first@x.org"},
                                                     {"E-mail 2 Address", "second@x.org"},
                                                     {"Home Fax", "1"},
                                                     {"Pager", "2"},
                                                     {"Other Phone", "3"},
                                                     {"Business Phone", "4"},
                                                     {"Birthday", "4/1/1980"}}));
  const std::vector<std::string> tb_header = Fields(ContactCsvHeader(CsvLayout::kThunderbird));
  const std::vector<std::string> tb = Fields(ContactCsvLine(CsvLayout::kThunderbird, c, {}));
  // Emptied first, as Outlook's columns would otherwise remain among Thunderbird's.
  set.clear();
  for (std::size_t i = 0; i < tb_header.size(); ++i)
    if (!tb[i].empty()) set[tb_header[i]] = tb[i];
  // The same phones find other places here: the home fax goes to the sole fax column, and the
  // untyped 3, which was Other Phone in Outlook, goes to Home Phone. The birthday is split into
  // three cells without leading zeros.
  EXPECT_EQ(set, (std::map<std::string, std::string>{{"First Name", "Al"},
                                                     {"Primary Email", "first@x.org"},
                                                     {"Secondary Email", "second@x.org"},
                                                     {"Fax Number", "1"},
                                                     {"Pager Number", "2"},
                                                     {"Home Phone", "3"},
                                                     {"Work Phone", "4"},
                                                     {"Birth Year", "1980"},
                                                     {"Birth Month", "4"},
                                                     {"Birth Day", "1"}}));
}

TEST(ContactLayouts, GoogleLabelsAreItsOwn) {
  Contact c;
  c.family_name = "Lee";
  // The two work addresses share one slot, so four e-mails fill three: a with "* Home", b without
  // a label, and c and d joined by " ::: " under Work. The star comes from pref 1.
  c.emails = {{"a@x.org", "home", 1}, {"b@x.org", "", 0}, {"c@x.org", "work", 0}, {"d@x.org", "work", 0}};
  c.phones = {{"1", "", "work,fax", 0}, {"2", "", "cell", 1}, {"3", "", "callback", 0}};
  ContactAddress a;
  a.type = "work";
  a.locality = "Oslo";
  c.addresses = {a};
  // Given in the compact form without hyphens, it must be written as 2001-06-30 under an event
  // labelled Anniversary.
  c.anniversary = "20010630";
  const std::vector<std::string> header = Fields(ContactCsvHeader(CsvLayout::kGoogle));
  const std::vector<std::string> row = Fields(ContactCsvLine(CsvLayout::kGoogle, c, {}));
  std::map<std::string, std::string> set;
  for (std::size_t i = 0; i < header.size(); ++i)
    if (!row[i].empty()) set[header[i]] = row[i];
  EXPECT_EQ(set, (std::map<std::string, std::string>{{"Last Name", "Lee"},
                                                     {"E-mail 1 - Label", "* Home"},
                                                     {"E-mail 1 - Value", "a@x.org"},
                                                     {"E-mail 2 - Value", "b@x.org"},
                                                     {"E-mail 3 - Label", "Work"},
                                                     {"E-mail 3 - Value", "c@x.org ::: d@x.org"},
                                                     {"Phone 1 - Label", "Work Fax"},
                                                     {"Phone 1 - Value", "1"},
                                                     {"Phone 2 - Label", "* Mobile"},
                                                     {"Phone 2 - Value", "2"},
                                                     {"Phone 3 - Label", "Callback"},
                                                     {"Phone 3 - Value", "3"},
                                                     {"Address 1 - Label", "Work"},
                                                     {"Address 1 - City", "Oslo"},
                                                     {"Event 1 - Label", "Anniversary"},
                                                     {"Event 1 - Value", "2001-06-30"}}));
}

TEST(ContactLayouts, WhatAPresetHasNoColumnForIsSaid) {
  Contact c = Plain();
  // With the two from Plain this makes four e-mails. Outlook has columns for three and reports the
  // fourth; Thunderbird has two and reports the third and the fourth. The same counting gives
  // three web pages for two columns in both.
  c.emails.push_back({"third@x.org", "", 0});
  c.emails.push_back({"fourth@x.org", "", 0});
  c.phones.push_back({"555-0199", "", "cell", 0});
  c.categories = {"A", "B"};
  // Outlook does have an Anniversary column, but a date without a year is reported for it like a
  // value without a column.
  c.anniversary = "--0630";
  c.urls.push_back("https://two.example");
  c.urls.push_back("https://three.example");
  std::vector<std::string> outlook, thunderbird, google, ours;
  // The last argument collects the messages; the rows themselves are not looked at in this test.
  ContactCsvLine(CsvLayout::kOutlook, c, {}, &outlook);
  ContactCsvLine(CsvLayout::kThunderbird, c, {}, &thunderbird);
  ContactCsvLine(CsvLayout::kGoogle, c, {}, &google);
  ContactCsvLine(CsvLayout::kOwn, c, {}, &ours);
  // The order is part of the expectation: e-mails, phones, web pages, anniversary, categories. The
  // second cell phone gives no message here, while Thunderbird reports it.
  EXPECT_EQ(outlook, (std::vector<std::string>{
                         "the e-mail \"fourth@x.org\" not written: Outlook's file has no column for it",
                         "the web page \"https://three.example\" not written: Outlook's file has no column for it",
                         "the anniversary \"--0630\" not written: Outlook's file has no column for it",
                         "the categories \"A, B\" not written: Outlook's file has no column for it"}));
  EXPECT_EQ(thunderbird,
            (std::vector<std::string>{
                "the e-mail \"third@x.org\" not written: Thunderbird's file has no column for it",
                "the e-mail \"fourth@x.org\" not written: Thunderbird's file has no column for it",
                "the phone \"555-0199\" not written: Thunderbird's file has no column for it",
                "the web page \"https://three.example\" not written: Thunderbird's file has no column for it",
                "the anniversary \"--0630\" not written: Thunderbird's file has no column for it",
                "the categories \"A, B\" not written: Thunderbird's file has no column for it"}));
  // Google's layout and our own have room for everything in this contact, so they report nothing.
  EXPECT_EQ(google, std::vector<std::string>{});
  EXPECT_EQ(ours, std::vector<std::string>{});
}

TEST(ContactColumnsMap, NamesContactFieldsAndCardMembers) {
  const std::vector<std::string> header = {"Vorname", "Nachname", "Mail", "Mail2", "Handy", "Spitzname", "Land"};
  // One entry to a line, with the target on the left and the file's column on the right. Targets
  // may be card members such as FirstName or contact fields such as email, mixed in one map.
  auto map = ParseColumnMap(
      "FirstName = Vorname\nLastName = Nachname\nemail = Mail\nemail-work = Mail2\nmobile = Handy\n"
      "nickname = Spitzname\ncountry = Land\n");
  ASSERT_TRUE(map.ok()) << map.status().message();
  Contact got = Read(header,
                     {{"Vorname", "Uwe"}, {"Nachname", "Bär"}, {"Mail", "uwe@example.de"}, {"Mail2", "uwe@firma.de"},
                      {"Handy", "0171 5550000"}, {"Spitzname", "Ubi"}, {"Land", "Deutschland"}},
                     *map);
  Contact expected;
  expected.given_name = "Uwe";
  expected.family_name = "Bär";
  expected.nickname = "Ubi";
  // The suffix in email-work gives the type, and mobile below stands for cell. A plain email has
  // no type.
  expected.emails = {{"uwe@example.de", "", 0}, {"uwe@firma.de", "work", 0}};
  expected.phones = {{"0171 5550000", "", "cell", 0}};
  ContactAddress a;
  a.country = "Deutschland";
  expected.addresses = {a};
  EXPECT_EQ(got, Dialled(expected));
  // A map naming a column the header lacks.
  auto missing = ContactColumns::FromHeader(header, {{"email", "E-Mail", 4}});
  // The 4 is the entry's line in the map and returns in the message, so that the user can find it.
  // A column that is not there is an error and is not passed over.
  EXPECT_EQ(missing.status().message(), "map line 4: the header has no column \"E-Mail\"");
}

TEST(CsvImportContacts, EveryRecordGivesItsContactAndNothingHeldIsReportedNotImported) {
  const std::string file =
      "First Name,Last Name,E-mail 1 - Value,Phone 1 - Value,Phone 2 - Value,Nickname,File As\r\n"
      "Ann,Lee,ann@example.org,212 555 0000,+44 20 7946 0958,Annie,\r\n"
      ",,only@example.org,,,,\r\n"
      ",,,,,,\r\n"
      "Bo,Ø,,,,,\"Ø, Bo\"\r\n";
  Result<CsvImport> imported = ImportCsv(file, {}, {}, true);
  ASSERT_TRUE(imported.ok()) << imported.status().message();
  const CsvImport& r = *imported;
  ASSERT_EQ(r.cards.size(), 3u);
  EXPECT_EQ(r.cards[0].contact.emails, (std::vector<ContactEmail>{{"ann@example.org", "", 0}}));
  ASSERT_EQ(r.cards[0].contact.phones.size(), 2u);
  EXPECT_EQ(r.cards[0].contact.phones[0].international, "+12125550000");
  // A number with a country code is read from its own prefix, while the one before it, without
  // any, was read as a +1 number.
  EXPECT_EQ(r.cards[0].contact.phones[1], (ContactPhone{"+44 20 7946 0958", "+442079460958", "", 0}));
  EXPECT_EQ(r.cards[0].contact.nickname, "Annie");
  EXPECT_TRUE(r.cards[0].has_card);
  // An e-mail alone is a contact, its card named by the address's local part.
  EXPECT_TRUE(r.cards[1].has_card);
  // The part before the @ becomes the last name in capitals, so that a record without a name still
  // has a card.
  EXPECT_EQ(r.cards[1].card.LastName.str(), "ONLY");
  EXPECT_EQ(r.cards[1].contact.PreferredEmail(), "only@example.org");
  // The card cannot hold Ø, so the given text is kept here under the member's name. Bo needs no
  // entry: a change to capitals alone is not recorded.
  EXPECT_EQ(r.cards[2].contact.originals, (std::map<std::string, std::string>{{"LastName", "Ø"}}));
  EXPECT_EQ(r.Summary(), (std::vector<std::string>{"1 field with characters transliterated",
                                                   "line 4 skipped: no value in the columns imported",
                                                   "columns not imported: File As"}));
  // Without contacts kept, as before.
  Result<CsvImport> cards_only = ImportCsv(file, {});
  ASSERT_TRUE(cards_only.ok());
  EXPECT_EQ(cards_only->cards.size(), 3u);
  // Now the e-mail and nickname columns count as not imported and are listed with File As, in
  // header order.
  EXPECT_EQ(cards_only->Summary().back(), "columns not imported: E-mail 1 - Value, Nickname, File As");
}

TEST(CsvImportContacts, AGoogleFileThroughOurLayoutGivesTheSameCardsAndContacts) {
  const std::string google =
      std::string(kGoogle) + "\r\n" +
      "Zoë,,Παπαδόπουλος,,,,,,Zo,,Ταβέρνα,,,1975-03-25,\"notes, with a comma\nand a second line\",,Friends,"
      "* Home,zoe@example.gr ::: z@example.gr,Work,zoe@taverna.gr,Mobile,+30 69 1234 5678,Work,+1 (212) 555-0000,"
      "Home,,Odos 1,Αθήνα,,Attica,105 57,Greece,,,,,\r\n"
      ",,,,,,,,,,,,,,,,,,only@example.org,,,,,,,,,,,,,,,,,,,,,\r\n";
  Result<CsvImport> first = ImportCsv(google, {}, {}, true);
  ASSERT_TRUE(first.ok()) << first.status().message();
  ASSERT_EQ(first->cards.size(), 2u);
  std::string ours = ContactCsvHeader(CsvLayout::kOwn);
  int uid = 0;
  std::vector<Contact> sent;
  for (const CsvImportedCard& c : first->cards) {
    Contact contact = c.contact;
    // A row without a UID would be read from the card's columns on the way back, and the further
    // e-mails and phones would be lost.
    contact.uid = "uid-" + std::to_string(++uid);
    // Header and rows bring their own CRLF, so appending them gives a complete file.
    ours += ContactCsvLine(CsvLayout::kOwn, contact, c.card);
    sent.push_back(contact);
  }
  Result<CsvImport> again = ImportCsv(ours, {}, {}, true);
  ASSERT_TRUE(again.ok()) << again.status().message();
  ASSERT_EQ(again->cards.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // The cards are compared in their stored bytes, which catches any change from being written as
    // text and read again.
    EXPECT_EQ(again->cards[i].card.ToBytes(), first->cards[i].card.ToBytes()) << i;
    EXPECT_EQ(again->cards[i].has_card, first->cards[i].has_card) << i;
    Contact got = again->cards[i].contact;
    // The originals are the card's: what the card changed of the value it was given.
    got.originals = sent[i].originals;
    EXPECT_EQ(got, sent[i]) << i;
  }
  // Fixed counts guard the loop above: it would also pass if both imports had lost the same
  // values. Three e-mails are the two in the shared cell and the one of the second slot.
  EXPECT_EQ(sent[0].emails.size(), 3u);
  EXPECT_EQ(sent[0].phones.size(), 2u);
  // Every column of our layout is read, and the card's columns need no change.
  EXPECT_EQ(again->Summary(), std::vector<std::string>{});
}

TEST(ContactColumnsNames, ContactColumnsAreThoseBeyondTheCardsMembers) {
  // Names from the programs' exports and from our own layout both count, and blanks around a name,
  // as in " email ", are ignored.
  for (const char* name : {"E-mail 1 - Value", "Primary Email", "Nickname", "Country", " email ", "Phone2Type",
                           "Business Fax", "Birth Year", "Labels", "UID", "Custom 1", "Surname Yomi"})
    EXPECT_TRUE(IsContactColumn(name)) << name;
  // False has two reasons here: the name is a card member, as FirstName or zip, or it is not known
  // at all, as Screen Name. Email0 is refused because the numbering starts at 1.
  for (const char* name : {"FirstName", "zip", "Phone", "Note3", "Code", "Screen Name", "File As", "", "Email0"})
    EXPECT_FALSE(IsContactColumn(name)) << name;
}

TEST(CsvImportContacts, AHeaderOfContactColumnsAloneIsKnown) {
  // Neither column belongs to a card member. The first line must still be taken as a header and
  // not as a record, which one known contact column is enough for. The lines here end in LF alone.
  Result<CsvImport> imported = ImportCsv("Primary Email,Screen Name\nx@example.org,xx\n", {}, {}, true);
  ASSERT_TRUE(imported.ok()) << imported.status().message();
  ASSERT_EQ(imported->cards.size(), 1u);
  EXPECT_EQ(imported->cards[0].contact.PreferredEmail(), "x@example.org");
  EXPECT_EQ(imported->ignored_columns, (std::vector<std::string>{"Screen Name"}));
}

}  // namespace
}  // namespace qb
