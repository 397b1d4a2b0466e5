/*
 * Checks the way from CSV text to a card and back to CSV. A header line is split by ParseCsv and
 * matched to card members by CsvColumns::FromHeader, with or without a column map; CardFromRecord
 * then turns a record into a card with the help of a CardTextConverter. What did not fit the card
 * comes back beside it, as changes, remarks or a reason for skipping, and the tests compare those
 * texts word for word. The last tests cover the writing side and close the loop by reading written
 * cards back.
 */
#include <gtest/gtest.h>

#include <map>

#include "formats/csv_cards.h"
#include "formats/csv_writer.h"

namespace qb {
namespace {

using M = CardMember;

// Parses the header with the same CSV reader an import uses, so quoting and empty trailing columns
// are treated alike. Text without any record gives an empty list instead of an access past the end
// of `records`.
std::vector<std::string> Split(std::string_view header) {
  std::vector<CsvRecord> records;
  // The status is dropped on purpose: a header that failed to parse shows up in the caller, whose
  // own check of FromHeader or of the card then fails.
  static_cast<void>(ParseCsv(header, records));
  return records.empty() ? std::vector<std::string>{} : records[0].fields;
}

// A record of `header` with the named columns set.
CsvRecord RecordOf(const std::vector<std::string>& header, const std::map<std::string, std::string>& values) {
  // Fields follow the order of the header, one for each column, and columns absent from `values`
  // become empty. A key that matches no column is dropped silently, so a misspelt name in a test
  // case shows up merely as a missing member in the result.
  CsvRecord r;
  r.line = 2;
  for (const std::string& h : header) {
    auto it = values.find(h);
    r.fields.push_back(it == values.end() ? "" : it->second);
  }
  return r;
}

// The card's members as UTF-8 text, "Member=value" for those not empty.
std::vector<std::string> Shown(const CardRecord& card) {
  std::vector<std::string> out;
  // The order is that of kCardMembers, not of the CSV columns, so expected lists must be written
  // in member order. Values are in their display form: a phone reads "(212)555-0000", not as ten
  // bare digits.
  for (const CardMemberInfo& info : kCardMembers) {
    std::string v = MemberToUtf8(card, info.member);
    if (!v.empty()) out.push_back(std::string(info.name) + "=" + v);
  }
  return out;
}

// One header layout with one record under it, and everything the import should make of that
// record.
struct HeaderCase {
  // Also becomes the name of the generated test, so it must be unique and made of letters and
  // digits. The value "Own" has a meaning of its own: the test expects card_data() to be true for
  // it and false for the others.
  std::string name;
  std::string header;
  // Keyed by the column name exactly as it stands in `header`.
  std::map<std::string, std::string> values;
  // In the form and order that Shown() gives.
  std::vector<std::string> card;
  std::vector<std::string> changes;  // Describe() of each
};

// Labels and values are separate columns here, and one value column may hold several values joined
// by " ::: ". Notes stands before the address columns, which the test of the report order relies
// on.
const char* kGoogle =
    "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,Name Prefix,"
    "Name Suffix,Nickname,File As,Organization Name,Organization Title,Organization Department,Birthday,Notes,"
    "Photo,Labels,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,"
    "Phone 2 - Value,Address 1 - Label,Address 1 - Formatted,Address 1 - Street,Address 1 - City,"
    "Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,"
    "Address 1 - Extended Address";
// Has three full sets of address columns, Business, Home and Other, and many phone columns, so one
// record can offer more than a card holds. The cases below expect Business to win over Home and
// over Mobile Phone.
const char* kOutlook =
    "First Name,Middle Name,Last Name,Title,Suffix,Nickname,Given Yomi,Surname Yomi,E-mail Address,"
    "E-mail 2 Address,E-mail 3 Address,Home Phone,Home Phone 2,Business Phone,Business Phone 2,Mobile Phone,"
    "Car Phone,Other Phone,Primary Phone,Pager,Business Fax,Home Fax,Other Fax,Company Main Phone,Callback,"
    "Radio Phone,Telex,TTY/TDD Phone,IMAddress,Job Title,Department,Company,Office Location,Manager's Name,"
    "Assistant's Name,Assistant's Phone,Company Yomi,Business Street,Business City,Business State,"
    "Business Postal Code,Business Country/Region,Home Street,Home City,Home State,Home Postal Code,"
    "Home Country/Region,Other Street,Other City,Other State,Other Postal Code,Other Country/Region,"
    "Personal Web Page,Spouse,Schools,Hobby,Location,Web Page,Birthday,Anniversary,Notes";
// The comma at the end is part of the layout: it adds a last column without a name, which must
// neither break the match nor be listed as ignored.
const char* kThunderbird =
    "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,Home Phone,"
    "Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,Home ZipCode,"
    "Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,Job Title,"
    "Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,Custom 2,"
    "Custom 3,Custom 4,Notes,";
// The program's own layout, in the same order as CardsCsvHeader() writes it. It has 13 columns, a
// number that the test of extra fields repeats in its expected message.
const char* kOwn = "FirstName,LastName,Company,Address1,Address2,City,State,ZipCode,Phone,Note1,Note2,Note3,Code";

// The fixture holds no state; it exists to carry the HeaderCase parameter.
class KnownHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(KnownHeaders, GiveTheCardTheirValues) {
  const HeaderCase& c = GetParam();
  std::vector<std::string> header = Split(c.header);
  // The empty map means that the columns must be recognised from their names alone.
  auto columns = CsvColumns::FromHeader(header, {});
  // Has to stop the test, since the lines below dereference `columns`.
  ASSERT_TRUE(columns.ok()) << columns.status().message();
  // As the import converts: this program's own columns as typed, other programs' as imported.
  CardTextConverter conv(columns->card_data() ? TextSource::kTyped : TextSource::kImported);
  EXPECT_EQ(columns->card_data(), c.name == "Own");
  ImportedRecord r = CardFromRecord(*columns, RecordOf(header, c.values), conv);
  // An empty reason means that the record was imported; without this check a skipped record would
  // fail below with a less telling difference.
  EXPECT_EQ(r.skipped, "");
  EXPECT_EQ(Shown(r.card), c.card);
  std::vector<std::string> changes;
  for (const TextChange& ch : r.changes) changes.push_back(Describe(ch));
  // Compared as a whole list, so a change that is missing, unexpected or out of order fails the
  // case.
  EXPECT_EQ(changes, c.changes);
  // A card fresh from an import carries no tag.
  EXPECT_EQ(r.card.TagMark, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KnownHeaders,
    testing::Values(
        HeaderCase{"Own", kOwn,
                   {{"FirstName", "Ann"}, {"LastName", "Öst"}, {"Company", "Acme, Inc."}, {"Address1", "1 Main St"},
                    {"Address2", "Suite 2"}, {"City", "Springfield"}, {"State", "IL"}, {"ZipCode", "62701-1234"},
                    {"Phone", "(217)555-1234"}, {"Note1", "first"}, {"Note2", "second"}, {"Note3", "third"},
                    {"Code", "x"}},
                   {"FirstName=ANN", "LastName=ÖST", "Company=ACME, INC.", "Address1=1 MAIN ST",
                    "Address2=SUITE 2", "City=SPRINGFIELD", "State=IL", "ZipCode=62701-1234",
                    "Phone=(217)555-1234", "Note1=FIRST", "Note2=SECOND", "Note3=THIRD", "Code=X"},
                   {}},
        HeaderCase{"Google", kGoogle,
                   {{"First Name", "Jürgen"}, {"Middle Name", "K"}, {"Last Name", "Groß"},
                    {"Organization Name", "Fabrik"}, {"E-mail 1 - Value", "j@example.org"},
                    {"Phone 1 - Value", "+1 212-555-0000 ::: +1 212-555-9999"}, {"Phone 2 - Value", "030 1234"},
                    {"Address 1 - Street", "Hauptstraße 1\nHinterhaus"}, {"Address 1 - City", "Berlin"},
                    {"Address 1 - Region", "BE"}, {"Address 1 - Postal Code", "10115"}, {"Notes", "met in 2019"}},
                   {"FirstName=JÜRGEN K", "LastName=GROSS", "Company=FABRIK", "Address1=HAUPTSTRASSE 1",
                    "Address2=HINTERHAUS", "City=BERLIN", "State=BE", "ZipCode=10115", "Phone=(212)555-0000",
                    "Note1=MET IN 2019"},
                   {"LastName: transliterated \"Groß\" (ß -> SS)",
                    "Address1: transliterated \"Hauptstraße 1\" (ß -> SS)",
                    "Phone: shortened \"+1 212-555-0000\" (country code 1)",
                    "Phone: left out \"+1 212-555-9999\" (column \"Phone 1 - Value\" not imported: a card holds one Phone)",
                    "Phone: left out \"030 1234\" (column \"Phone 2 - Value\" not imported: a card holds one Phone)"}},
        HeaderCase{"GoogleAbroad", kGoogle,
                   {{"First Name", "Γιώργος"}, {"Last Name", "Παπαδόπουλος"},
                    {"Phone 1 - Value", "+44 20 7946 0958 ::: +30 21 0123 4567"}, {"Phone 2 - Value", "(212) 555-0100"},
                    {"Address 1 - City", "London"}, {"Address 1 - Region", "Greater London"},
                    {"Address 1 - Postal Code", "SW1A 2AA"}},
                   {"FirstName=GIORGOS", "LastName=PAPADOPOULOS", "City=LONDON", "Phone=(212)555-0100"},
                   {"FirstName: transliterated \"Γιώργος\" (Γιώργος -> GIORGOS)",
                    "LastName: transliterated \"Παπαδόπουλος\" (Παπαδόπουλος -> PAPADOPOULOS)",
                    "State: left out \"Greater London\" (not a state code)",
                    "ZipCode: left out \"SW1A 2AA\" (not a US zip code)",
                    "Phone: left out \"+44 20 7946 0958\" (column \"Phone 1 - Value\" not imported: a card holds one Phone)",
                    "Phone: left out \"+30 21 0123 4567\" (column \"Phone 1 - Value\" not imported: a card holds one Phone)"}},
        HeaderCase{"GoogleOnlyAForeignPhone", kGoogle,
                   {{"Last Name", "Ivanov"}, {"Phone 1 - Value", "+7 495 123-45-67"}},
                   {"LastName=IVANOV"},
                   {"Phone: left out \"+7 495 123-45-67\" (not a North American number)"}},
        HeaderCase{"GoogleEmailOnly", kGoogle, {{"E-mail 1 - Value", "ann.lee@example.com"}}, {"LastName=ANN.LEE"}, {}},
        HeaderCase{"GoogleExtendedAddress", kGoogle,
                   {{"Last Name", "Lee"}, {"Address 1 - Street", "5 Elm"}, {"Address 1 - Extended Address", "Apt 3"},
                    {"Address 1 - PO Box", "PO Box 9"}},
                   {"LastName=LEE", "Address1=5 ELM", "Address2=APT 3, PO BOX 9"},
                   {}},
        HeaderCase{"OutlookBusinessBeforeHome", kOutlook,
                   {{"First Name", "Bo"}, {"Last Name", "Chan"}, {"Company", "Widgets"},
                    {"Business Street", "9 Work Rd"}, {"Business City", "Austin"}, {"Business State", "TX"},
                    {"Business Postal Code", "73301"}, {"Home Street", "3 Home Ln"}, {"Home City", "Austin"},
                    {"Business Phone", "512 555 0101"}, {"Mobile Phone", "512 555 0199"}, {"Notes", "golf"}},
                   {"FirstName=BO", "LastName=CHAN", "Company=WIDGETS", "Address1=9 WORK RD", "City=AUSTIN",
                    "State=TX", "ZipCode=73301", "Phone=(512)555-0101", "Note1=GOLF"},
                   {"Address1: left out \"3 Home Ln, Austin\" (the Home address not imported: a card holds one address)",
                    "Phone: left out \"512 555 0199\" (column \"Mobile Phone\" not imported: a card holds one Phone)"}},
        HeaderCase{"OutlookHomeOnly", kOutlook,
                   {{"Last Name", "Diaz"}, {"Home Street", "3 Home Ln"}, {"Home City", "Reno"}, {"Home State", "NV"},
                    {"Home Postal Code", "89501"}, {"Home Phone", "775-555-0100"}},
                   {"LastName=DIAZ", "Address1=3 HOME LN", "City=RENO", "State=NV", "ZipCode=89501",
                    "Phone=(775)555-0100"},
                   {}},
        HeaderCase{"Thunderbird", kThunderbird,
                   {{"First Name", "Eve"}, {"Last Name", "Fox"}, {"Organization", "Mozilla"},
                    {"Work Address", "1 Web Way"}, {"Work Address 2", "Floor 2"}, {"Work City", "Portland"},
                    {"Work State", "OR"}, {"Work ZipCode", "97201"}, {"Work Phone", "503.555.0000"},
                    {"Primary Email", "eve@example.org"}, {"Notes", "likes tea"}},
                   {"FirstName=EVE", "LastName=FOX", "Company=MOZILLA", "Address1=1 WEB WAY", "Address2=FLOOR 2",
                    "City=PORTLAND", "State=OR", "ZipCode=97201", "Phone=(503)555-0000", "Note1=LIKES TEA"},
                   {}},
        HeaderCase{"ThunderbirdDisplayNameOnly", kThunderbird,
                   {{"Display Name", "Mary Ann Smith"}, {"Mobile Number", "5551234"}},
                   {"FirstName=MARY ANN", "LastName=SMITH", "Phone=(   )555-1234"},
                   {}},
        HeaderCase{"ThunderbirdCompanyOnly", kThunderbird,
                   {{"Display Name", "ACME Corp."}, {"Organization", "ACME Corp."}, {"Work Phone", "2125550000"}},
                   {"Company=ACME CORP.", "Phone=(212)555-0000"},
                   {}},
        HeaderCase{"ThunderbirdDisplayNameOfACompany", kThunderbird, {{"Display Name", "Widgets GmbH"}},
                   {"Company=WIDGETS GMBH"}, {}},
        HeaderCase{"OutlookStateInFull", kOutlook,
                   {{"Last Name", "Chan"}, {"Business City", "Austin"}, {"Business State", "Texas"},
                    {"Business Postal Code", "73301"}},
                   {"LastName=CHAN", "City=AUSTIN", "State=TX", "ZipCode=73301"},
                   {"State: abbreviated \"Texas\" (Texas -> TX)"}},
        HeaderCase{"SimpleNames", "name,phone,zip,city,notes",
                   {{"name", "Al Roe"}, {"phone", "2125550000"}, {"zip", "10001"}, {"city", "NYC"}},
                   {"FirstName=AL", "LastName=ROE", "City=NYC", "ZipCode=10001", "Phone=(212)555-0000"},
                   {}}),
    [](const testing::TestParamInfo<HeaderCase>& p) { return p.param.name; });

// The list keeps the order of the header. Nickname comes first because the three columns before
// it, Display Name included, are used; Custom 4 comes last because Notes is used and the nameless
// column after it is not listed.
TEST(Columns, IgnoredColumnsAreListed) {
  auto columns = CsvColumns::FromHeader(Split(kThunderbird), {});
  ASSERT_TRUE(columns.ok());
  EXPECT_EQ(columns->ignored().front(), "Nickname");
  EXPECT_EQ(columns->ignored().back(), "Custom 4");
  EXPECT_EQ(std::count(columns->ignored().begin(), columns->ignored().end(), "Home Country"), 1);
}

// A header without a single known name is refused instead of giving empty cards. The message names
// the columns found so that the user can write a map, and it leaves out the one with an empty
// name.
TEST(Columns, AnUnknownHeaderIsAnErrorListingItsColumns) {
  const auto columns = CsvColumns::FromHeader({"Vorname", "Nachname", "", "Ort"}, {});
  EXPECT_EQ(columns.status().kind(), Status::Kind::kBadData);
  EXPECT_EQ(columns.status().message(), "no column of the header is known (columns found: \"Vorname\", \"Nachname\", \"Ort\")");
}

// Maps the columns of a German header by hand. The map text mixes a comment, a blank line, CRLF
// and LF endings, a quoted name and the spelling "last-name" to show what the parser accepts.
TEST(Columns, AMapNamesColumnsAndOverridesTheHeader) {
  auto parsed = ParseColumnMap("# German headers\n\nFirstName = Vorname\r\nlast-name=\"Nachname\"\n"
                               "city = Ort\nnotes = Bemerkung\nPhone = Handy\n");
  ASSERT_TRUE(parsed.ok()) << parsed.status().message();
  const std::vector<ColumnMapEntry>& map = *parsed;
  // Comment and blank lines make no entry, which leaves five of the seven lines.
  ASSERT_EQ(map.size(), 5u);
  // The entry keeps the member as it was written; it is not turned into "LastName" at this stage.
  EXPECT_EQ(map[1].member, "last-name");
  EXPECT_EQ(map[1].column, "Nachname");
  EXPECT_EQ(map[1].line, 4);
  // Contains "Phone", which would match by itself, and "Handy", which the map assigns to Phone.
  // The map has to win.
  std::vector<std::string> header = {"Vorname", "Nachname", "Ort", "Bemerkung", "Phone", "Handy"};
  auto columns = CsvColumns::FromHeader(header, map);
  ASSERT_TRUE(columns.ok()) << columns.status().message();
  // The overridden "Phone" column does not count as ignored either.
  EXPECT_TRUE(columns->ignored().empty());
  CardTextConverter conv;
  // The two phone columns hold different numbers, so the result tells which one was read: "111"
  // must not appear.
  ImportedRecord r = CardFromRecord(
      *columns, RecordOf(header, {{"Vorname", "Uwe"}, {"Nachname", "Bär"}, {"Ort", "Köln"}, {"Bemerkung", "a\nb"},
                                  {"Phone", "111"}, {"Handy", "0171 5550000"}}),
      conv);
  // The eleven digits of "0171 5550000" are cut to the first ten, 0171555000, shown as
  // (017)155-5000. This converter was made without naming a source and leaves ä and ö small,
  // whereas the imported "Jürgen" in the table above becomes JÜRGEN. The line break in the notes
  // moves "b" to Note2.
  EXPECT_EQ(Shown(r.card), (std::vector<std::string>{"FirstName=UWE", "LastName=BäR", "City=KöLN",
                                                     "Phone=(017)155-5000", "Note1=A", "Note2=B"}));
}

// Covers both places where a map can fail: while its text is parsed, and later when its columns
// are looked up in a header.
TEST(Columns, MapErrorsNameTheirLine) {
  struct Bad {
    std::string text, error;
  };
  // The lists of members and fields are spelled out in full, so adding or renaming one means
  // updating the second case.
  const Bad cases[] = {
      {"FirstName = A\nno equals sign\n", "map line 2: \"no equals sign\" is not \"member = column header\""},
      {"Spitzname = B\n",
       "map line 1: \"Spitzname\" is no member of a card (members: FirstName, LastName, Company, Address1, "
       "Address2, City, State, ZipCode, Phone, Note1, Note2, Note3, Code, Notes) nor a field of a contact "
       "(full-name, middle-name, name-prefix, name-suffix, nickname, title, department, email, email-home, "
       "email-work, phone-home, phone-work, mobile, fax, pager, country, birthday, anniversary, url, "
       "categories, uid)"},
      {"City =\n", "map line 1: no column header after \"=\""},
  };
  for (const Bad& b : cases) {
    const auto parsed = ParseColumnMap(b.text);
    EXPECT_EQ(parsed.status().kind(), Status::Kind::kBadData) << b.text;
    EXPECT_EQ(parsed.status().message(), b.error);
  }
  const auto parsed = ParseColumnMap("\n\nCity = Town\n");
  ASSERT_TRUE(parsed.ok());
  const auto columns = CsvColumns::FromHeader({"First Name", "Ort"}, *parsed);
  EXPECT_EQ(columns.status().kind(), Status::Kind::kBadData);
  EXPECT_EQ(columns.status().message(), "map line 3: the header has no column \"Town\" (columns found: \"First Name\", \"Ort\")");
}

// Uses the program's own header for the two reasons to skip a record, then for records longer and
// shorter than the header.
TEST(Records, EmptyOnesAreSkippedAndExtraFieldsReported) {
  std::vector<std::string> header = Split(kOwn);
  auto columns = CsvColumns::FromHeader(header, {});
  ASSERT_TRUE(columns.ok());
  CardTextConverter conv;
  // Blanks and tabs count as no value, and the record may have fewer fields than the header.
  CsvRecord blank{{"", " ", "", "\t"}, 7};
  EXPECT_EQ(CardFromRecord(*columns, blank, conv).skipped, "no value in the columns imported");
  // Unlike the record above, this one has text, but neither "SWAA" nor "ext." contains a digit to
  // store and the city is blank. The reason given differs, so the user can tell unusable data from
  // an empty line.
  CsvRecord unusable = RecordOf(header, {{"ZipCode", "SWAA"}, {"Phone", "ext."}, {"City", "  "}});
  EXPECT_EQ(CardFromRecord(*columns, unusable, conv).skipped, "none of its values can be held by a card");
  CsvRecord extra = RecordOf(header, {{"LastName", "Roe"}});
  // The header has 13 columns, so this empty field is number 14 and the next one number 15. Just
  // the one with text is reported, and its position is counted from 1.
  extra.fields.push_back("");
  extra.fields.push_back("stray");
  ImportedRecord r = CardFromRecord(*columns, extra, conv);
  EXPECT_EQ(r.skipped, "");
  EXPECT_EQ(r.remarks, (std::vector<std::string>{"field 15 \"stray\" not imported: the header has 13 columns"}));
  // Columns past the end of a short record are read as empty, without a remark being asked for.
  CsvRecord short_record{{"Al"}, 3};
  EXPECT_EQ(Shown(CardFromRecord(*columns, short_record, conv).card), (std::vector<std::string>{"FirstName=AL"}));
}

// Notes comes before the postal code in this header, yet ZipCode must be reported before Note3.
// The order of the report is therefore that of the card's members, not that of the columns.
TEST(Records, ChangesAreReportedInMemberOrder) {
  std::vector<std::string> header = Split(kGoogle);
  auto columns = CsvColumns::FromHeader(header, {});
  ASSERT_TRUE(columns.ok());
  CardTextConverter conv;
  // The 150 letters of the notes run on through the three note lines, so the cut is reported once,
  // for Note3. The 30 letters of the last name are more than that member holds.
  ImportedRecord r = CardFromRecord(
      *columns,
      RecordOf(header, {{"First Name", "Søren"}, {"Last Name", std::string(30, 'k')}, {"Address 1 - Postal Code", "SW1A 1AA"},
                        {"Notes", std::string(150, 'n')}}),
      conv);
  std::vector<std::string> got;
  // Member and kind are enough here; the full wording of a change is checked in the table of
  // headers.
  for (const TextChange& c : r.changes) got.push_back(std::string(NameOf(c.member)) + " " + std::string(KindName(c.kind)));
  EXPECT_EQ(got, (std::vector<std::string>{"FirstName transliterated", "LastName shortened", "ZipCode left out",
                                           "Note3 shortened"}));
}

// Fixes the written format exactly, including column order, quoting and CRLF line ends, since
// other programs and the import read it.
TEST(Writing, TheHeaderAndACardByteForByte) {
  EXPECT_EQ(CardsCsvHeader(),
            "FirstName,LastName,Company,Address1,Address2,City,State,ZipCode,Phone,Note1,Note2,Note3,Code\r\n");
  CardRecord c;
  // Card members hold one byte per accented letter, not UTF-8; the writer converts them.
  c.FirstName = "J\x81RGEN";  // ü
  c.LastName = "O'BRIEN";
  c.Company = "SMITH, JONES & \"CO\"";
  c.Address1 = "1 MAIN ST";
  c.City = "Z\x81RICH";
  c.State = "ZH";
  // Stored as bare digits, like the phone below; the writer adds the dash, and the brackets around
  // the area code.
  c.ZipCode = "123456789";
  c.Phone = "2125550000";
  // The literal is split after \xAE because a hex escape takes every hex digit that follows, and
  // the A and F of AFTER would become part of it.
  c.Note1 = "CALL \xAE" "AFTER\xAF 5";  // « »
  c.Code = "X";
  // Just the company is quoted, for its comma and its quotes, which are doubled; an apostrophe
  // needs no quoting. Empty members still leave their commas, as between the address and the city,
  // so the columns stay aligned.
  EXPECT_EQ(CardCsvLine(c),
            "JüRGEN,O'BRIEN,\"SMITH, JONES & \"\"CO\"\"\",1 MAIN ST,,ZüRICH,ZH,12345-6789,(212)555-0000,"
            "CALL «AFTER» 5,,,X\r\n");
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

TEST(RoundTrip, CardsWrittenAndReadBackAreTheSameBytes) {
  // Cards as the form stores them: capitals, PC accents, five- and nine-digit zips, phones with
  // and without an area code, notes on every line.
  std::vector<CardRecord> cards(4);
  cards[0].FirstName = "J\x81RGEN";
  cards[0].LastName = "GRO\xE1";
  cards[0].Company = "SMITH, JONES & \"CO\"";
  cards[0].ZipCode = "123456789";
  cards[0].Phone = "2125550000";
  // Must come back whole: a note of 47 characters has to fit on its line without being shortened
  // or wrapped into Note2.
  cards[0].Note1 = std::string(47, 'N');
  cards[0].Note2 = "SECOND, \"QUOTED\"";
  cards[0].Note3 = "\xAE" "THIRD\xAF";
  cards[0].Code = "Z";
  cards[1].LastName = "O'NEIL";
  cards[1].Address1 = "1 RUE DE L'\x90GLISE";
  cards[1].Address2 = "B\xE2T. 3";
  cards[1].City = "\x8FLESUND";
  cards[1].State = "NO";
  cards[1].ZipCode = "12345";
  // Three blanks stand for the missing area code and must come back as blanks, or the number would
  // shift to the left.
  cards[1].Phone = "   5551234";
  cards[2].Company = std::string(35, 'C');
  // Letters in the place of the area code must survive too, in small letters, although text
  // members are capitalised on import.
  cards[2].Phone = "abc5551234";
  // The program's own columns are not trimmed, unlike what tidying up foreign data might suggest.
  cards[3].FirstName = "  LEADING AND TRAILING  ";
  cards[3].State = "  ";  // blanks the form can store
  cards[3].Code = " ";
  cards[3].Note1 = "A ::: B";  // no multiple values in this program's own columns
  std::string text = CardsCsvHeader();
  for (const CardRecord& c : cards) text += CardCsvLine(c);
  std::vector<CsvRecord> records;
  ASSERT_TRUE(ParseCsv(text, records).ok());
  // One record more than there are cards, for the header. A quote or comma that was written
  // wrongly could change this number, and the loop below relies on it for its index.
  ASSERT_EQ(records.size(), cards.size() + 1);
  // The columns come from the header just written, so this also proves that the import knows every
  // name the writer uses.
  auto columns = CsvColumns::FromHeader(records[0].fields, {});
  ASSERT_TRUE(columns.ok()) << columns.status().message();
  EXPECT_TRUE(columns->ignored().empty());
  CardTextConverter conv;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    // Record 0 is the header, so card i is in record i + 1.
    ImportedRecord r = CardFromRecord(*columns, records[i + 1], conv);
    // Equal bytes are not enough: a card that came through unchanged must not be reported to the
    // user as altered.
    EXPECT_TRUE(r.changes.empty()) << i << ": " << (r.changes.empty() ? "" : Describe(r.changes[0]));
    // Compares the stored form of the whole card, which also catches differences that the display
    // form would hide, such as blanks at the end of a member.
    EXPECT_EQ(r.card.ToBytes(), cards[i].ToBytes()) << i;
  }
}

}  // namespace
}  // namespace qb
