// Cards to and from CSV.
//
// Written: a header of the thirteen member names in record order, then one record per card,
// each member as UTF-8 (the zip code and phone as printed: 12345-6789, (212)555-0000); CR LF
// line ends, fields quoted when they need it, no byte-order mark:
//
//   FirstName,LastName,Company,Address1,Address2,City,State,ZipCode,Phone,Note1,Note2,Note3,Code
//
// Read: a record's values (see formats/csv_columns.h) made into a card by the converter, as an
// import's converter (TextSource::kImported, formats/member_text.h) stores imported texts, with
// every change reported: a state named in full ("New York", "Ontario") as its postal code, a
// postcode that is no US zip and a phone that is no North American number left out.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "formats/csv_columns.h"
#include "formats/csv_reader.h"
#include "formats/member_text.h"

namespace qb {

// The header record, with its CR LF.
std::string CardsCsvHeader();
// One card's record, with its CR LF.
std::string CardCsvLine(const CardRecord& card);

struct ImportedRecord {
  CardRecord card;                  // a fresh card: zero bytes past each length, not tagged
  std::vector<TextChange> changes;  // in member order
  std::vector<std::string> remarks;  // what else of the record was not imported
  std::string skipped;              // why the record gives no card (no value, or none a card can
                                    // hold, blanks not counting); empty when it gives one
  // Of the changes, the values a card has no room for (a second phone), which a contact holds.
  std::vector<TextChange> left_out;
  // The value as given of each member the card changed beyond its case (shortened,
  // transliterated, ...), by the member's CSV name; the note lines' are not among them.
  std::map<std::string, std::string> originals;
};

// The card of one record.
ImportedRecord CardFromRecord(const CsvColumns& columns, const CsvRecord& record, CardTextConverter& converter);

}  // namespace qb
