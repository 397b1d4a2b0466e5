/*
 * Looks up a state or province by its full name in a fixed table. The name asked for is first
 * brought to the form the table is written in, folded letters with single blanks between words,
 * and then has to match an entry exactly; a code such as "NY" finds nothing.
 */
#include "formats/state_names.h"

#include <string>

#include "contacts/text_fold.h"

namespace qb {
namespace {

struct State {
  std::string_view name, code;
};

// Names here must be lower case, without accents and with single blanks, or the comparison cannot
// meet them. One code may have two names, as VI has.
constexpr State kStates[] = {
    {"alabama", "AL"}, {"alaska", "AK"}, {"arizona", "AZ"}, {"arkansas", "AR"}, {"california", "CA"},
    {"colorado", "CO"}, {"connecticut", "CT"}, {"delaware", "DE"}, {"district of columbia", "DC"},
    {"florida", "FL"}, {"georgia", "GA"}, {"hawaii", "HI"}, {"idaho", "ID"}, {"illinois", "IL"},
    {"indiana", "IN"}, {"iowa", "IA"}, {"kansas", "KS"}, {"kentucky", "KY"}, {"louisiana", "LA"},
    {"maine", "ME"}, {"maryland", "MD"}, {"massachusetts", "MA"}, {"michigan", "MI"}, {"minnesota", "MN"},
    {"mississippi", "MS"}, {"missouri", "MO"}, {"montana", "MT"}, {"nebraska", "NE"}, {"nevada", "NV"},
    {"new hampshire", "NH"}, {"new jersey", "NJ"}, {"new mexico", "NM"}, {"new york", "NY"},
    {"north carolina", "NC"}, {"north dakota", "ND"}, {"ohio", "OH"}, {"oklahoma", "OK"}, {"oregon", "OR"},
    {"pennsylvania", "PA"}, {"rhode island", "RI"}, {"south carolina", "SC"}, {"south dakota", "SD"},
    {"tennessee", "TN"}, {"texas", "TX"}, {"utah", "UT"}, {"vermont", "VT"}, {"virginia", "VA"},
    {"washington", "WA"}, {"west virginia", "WV"}, {"wisconsin", "WI"}, {"wyoming", "WY"},
    {"american samoa", "AS"}, {"guam", "GU"}, {"northern mariana islands", "MP"}, {"puerto rico", "PR"},
    {"u.s. virgin islands", "VI"}, {"virgin islands", "VI"},
    {"alberta", "AB"}, {"british columbia", "BC"}, {"manitoba", "MB"}, {"new brunswick", "NB"},
    {"newfoundland and labrador", "NL"}, {"nova scotia", "NS"}, {"northwest territories", "NT"},
    {"nunavut", "NU"}, {"ontario", "ON"}, {"prince edward island", "PE"}, {"quebec", "QC"},
    {"saskatchewan", "SK"}, {"yukon", "YT"},
};

}  // namespace

// The result points into the table's literals, so it does not depend on the lifetime of name.
std::optional<std::string_view> StateAbbreviation(std::string_view name) {
  // Folded: any letter case, accents or none (QUÉBEC, Quebec).
  std::string key;
  for (char c : FoldText(name)) {
    // Drops leading blanks and shortens a run to one; a tab is stored as a blank, so testing for '
    // ' covers both. "New \t York" becomes "new york".
    if ((c == ' ' || c == '\t') && (key.empty() || key.back() == ' ')) continue;
    key += c == '\t' ? ' ' : c;
  }
  while (!key.empty() && key.back() == ' ') key.pop_back();
  for (const State& s : kStates)
    if (s.name == key) return s.code;
  return std::nullopt;
}

}  // namespace qb
