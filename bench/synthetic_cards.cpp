/*
 * Turns a stream of pseudo-random numbers into card records by picking from fixed word lists. The
 * generator's single 64-bit state moves on with each draw, and picks, digits and yes-or-no chances
 * all take their numbers from it. One card can use more draws than another, since a field that is
 * left out also skips the draws for its content. Adding, removing or reordering draws or list
 * entries therefore changes the cards a seed gives, and benchmark figures from before and after
 * stop being comparable.
 */
#include "synthetic_cards.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

namespace qb::bench {
namespace {

// Lists drawn with a skewed frequency (names, cities, states, notes) are in order of
// frequency, the most common first; the others are drawn evenly.
const char* const kFirst[] = {
    "JAMES", "MARY", "JOHN", "PATRICIA", "ROBERT", "JENNIFER", "MICHAEL", "LINDA", "WILLIAM", "ELIZABETH",
    "DAVID", "BARBARA", "RICHARD", "SUSAN", "JOSEPH", "JESSICA", "THOMAS", "SARAH", "CHARLES", "KAREN",
    "CHRISTOPHER", "NANCY", "DANIEL", "LISA", "MATTHEW", "BETTY", "ANTHONY", "MARGARET", "MARK", "SANDRA",
    "DONALD", "ASHLEY", "STEVEN", "KIMBERLY", "PAUL", "EMILY", "ANDREW", "DONNA", "JOSHUA", "MICHELLE",
    "KENNETH", "DOROTHY", "KEVIN", "CAROL", "BRIAN", "AMANDA", "GEORGE", "MELISSA", "EDWARD", "DEBORAH",
    "RONALD", "STEPHANIE", "TIMOTHY", "REBECCA", "JASON", "SHARON", "JEFFREY", "LAURA", "RYAN", "CYNTHIA"};
// Position alone sets the weight: of these 60 names SMITH, the first, takes about 21% of the draws
// and FISCHER, the last, about 0.36%.
const char* const kLast[] = {
    "SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA", "MILLER", "DAVIS", "RODRIGUEZ", "MARTINEZ",
    "HERNANDEZ", "LOPEZ", "GONZALEZ", "WILSON", "ANDERSON", "THOMAS", "TAYLOR", "MOORE", "JACKSON", "MARTIN",
    "LEE", "PEREZ", "THOMPSON", "WHITE", "HARRIS", "SANCHEZ", "CLARK", "RAMIREZ", "LEWIS", "ROBINSON",
    "WALKER", "YOUNG", "ALLEN", "KING", "WRIGHT", "SCOTT", "TORRES", "NGUYEN", "HILL", "FLORES",
    "GREEN", "ADAMS", "NELSON", "BAKER", "HALL", "RIVERA", "CAMPBELL", "MITCHELL", "CARTER", "ROBERTS",
    "OKAFOR", "QUINN", "UNDERWOOD", "VAUGHN", "XAVIER", "YBARRA", "ZIMMERMAN", "IVERSON", "EVANS", "FISCHER"};
// With the two lists below this gives 16 * 16 * 8 = 2048 equally likely company names.
const char* const kCompanyA[] = {"ACME", "GLOBAL", "UNITED", "PIONEER", "SUMMIT", "PACIFIC", "ATLANTIC", "NORTHERN",
                                 "SOUTHERN", "MIDWEST", "EAGLE", "CENTRAL", "VALLEY", "RIVERSIDE", "METRO", "FIRST"};
const char* const kCompanyB[] = {"SUPPLY", "TOOL", "INSURANCE", "FREIGHT", "BANK", "MOTORS", "FOODS", "PRINTING",
                                 "ELECTRIC", "PLUMBING", "REALTY", "SOFTWARE", "DESIGN", "MEDICAL", "LAW", "FARMS"};
const char* const kCompanyC[] = {"INC", "CO", "CORP", "LLC", "LTD", "GROUP", "& SONS", "ASSOC"};
const char* const kStreet[] = {"MAIN", "OAK", "PINE", "MAPLE", "CEDAR", "ELM", "WASHINGTON", "LAKE",
                               "HILL", "PARK", "CHURCH", "HIGHLAND", "SUNSET", "RIDGE", "MILL", "SPRING"};
const char* const kStreetKind[] = {"ST", "AVE", "RD", "BLVD", "DR", "LN", "CT", "WAY"};
const char* const kCity[] = {"SPRINGFIELD", "RIVERSIDE", "FRANKLIN", "GREENVILLE", "BRISTOL", "CLINTON", "FAIRVIEW",
                             "SALEM", "MADISON", "GEORGETOWN", "ARLINGTON", "ASHLAND", "DOVER", "OXFORD", "JACKSON",
                             "BURLINGTON", "MANCHESTER", "MILTON", "NEWPORT", "AUBURN", "DAYTON", "LEXINGTON"};
const char* const kState[] = {"CA", "TX", "FL", "NY", "PA", "IL", "OH", "GA", "NC", "MI", "NJ", "VA", "WA",
                              "AZ", "MA", "TN", "IN", "MD", "MO", "WI", "CO", "MN", "AL", "KY", "OR", "CT"};
const char* const kNote[] = {"CALL AFTER 5 PM", "SENDS CHRISTMAS CARD", "MET AT TRADE SHOW", "PREFERS EMAIL",
                             "OLD COLLEGE FRIEND", "CUSTOMER SINCE 1988", "NEIGHBOUR", "DENTIST", "BOOK CLUB"};
// Codes with their weights out of 100: a few common ones and a rare one.
const char* const kCode[] = {"A", "B", "C", "F", "P", "X"};
// Matched to kCode by position, so both need the same length and order.
constexpr std::array<int, 6> kCodeWeight{35, 25, 20, 10, 8, 2};

// Cumulative weights 1/1, 1/2, 1/3, ... (scaled to integers) for a list of N entries.
template <std::size_t N>
constexpr std::array<std::uint32_t, N> ZipfCumulative() {
  // Each entry is the sum of the weights up to its own: three entries give 1000000, 1500000,
  // 1833333. The 60-entry lists reach about 4.7 million, far below the 32-bit limit.
  std::array<std::uint32_t, N> c{};
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < N; ++i) c[i] = sum += static_cast<std::uint32_t>(1000000 / (i + 1));
  return c;
}

// Picks the first entry whose cumulative weight is above r. As r stays below the last sum, the
// index is always inside the list. With the code weights, r = 34 gives 0 (A), 35 gives 1 (B) and
// 98 gives 5 (X).
template <std::size_t N>
int WeightedIndex(std::uint64_t bits, const std::array<std::uint32_t, N>& cumulative) {
  std::uint32_t r = static_cast<std::uint32_t>(bits % cumulative.back());
  return static_cast<int>(std::upper_bound(cumulative.begin(), cumulative.end(), r) - cumulative.begin());
}

}  // namespace

// The state must not be zero, as the shifts would keep it there; seed 0 starts from 1. The
// multiplication scrambles only the result, not the stored state.
std::uint64_t SyntheticCardStream::NextBits() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return state_ * 0x2545F4914F6CDD1Dull;
}

// Gives 0 to n - 1; n must be positive, since zero would divide by zero.
int SyntheticCardStream::Below(int n) { return static_cast<int>(NextBits() % static_cast<std::uint64_t>(n)); }

CardRecord SyntheticCardStream::Next() {
  auto even = [this]<std::size_t N>(const char* const (&list)[N]) { return list[Below(static_cast<int>(N))]; };
  auto skewed = [this]<std::size_t N>(const char* const (&list)[N]) {
    // Built at compile time, one table per list length, so first and last names share theirs.
    static constexpr std::array<std::uint32_t, N> kCumulative = ZipfCumulative<N>();
    return list[WeightedIndex(NextBits(), kCumulative)];
  };
  auto digits = [this](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + Below(10)));
    return s;
  };
  // A field whose chance fails keeps its initial value; only the last name and the tag are set on
  // every card.
  CardRecord c;
  if (!Chance(3)) c.FirstName = skewed(kFirst);
  std::string last = skewed(kLast);
  // Both halves may be the same name; the longest result has 19 characters.
  if (Chance(30)) last += std::string("-") + skewed(kLast);
  c.LastName = last;
  if (Chance(50)) c.Company = std::string(even(kCompanyA)) + " " + even(kCompanyB) + " " + even(kCompanyC);
  if (!Chance(5)) c.Address1 = std::to_string(1 + Below(9999)) + " " + even(kStreet) + " " + even(kStreetKind);
  if (Chance(15)) c.Address2 = "SUITE " + std::to_string(100 + Below(900));
  if (!Chance(5)) c.City = skewed(kCity);
  if (!Chance(5)) c.State = skewed(kState);
  // The length is drawn before the digits; leading zeros are kept because this is text.
  if (!Chance(5)) c.ZipCode = digits(Chance(30) ? 9 : 5);
  if (!Chance(10)) c.Phone = digits(10);
  if (Chance(40)) c.Note1 = skewed(kNote);
  if (Chance(10)) c.Note2 = skewed(kNote);
  if (Chance(60)) {
    // Running sums 35, 60, 80, 90, 98, 100. As 60% of cards get a code, X lands on about 1.2% of
    // them.
    static constexpr std::array<std::uint32_t, 6> kCodeCumulative = [] {
      std::array<std::uint32_t, 6> cum{};
      std::uint32_t sum = 0;
      for (std::size_t i = 0; i < cum.size(); ++i) cum[i] = sum += static_cast<std::uint32_t>(kCodeWeight[i]);
      return cum;
    }();
    c.Code = kCode[WeightedIndex(NextBits(), kCodeCumulative)];
  }
  c.TagMark = Below(3) == 0 ? 1 : 0;
  return c;
}

// A larger count with the same seed only appends cards. A negative count gives an empty list;
// without the max it would become a huge reserve.
std::vector<CardRecord> SyntheticCards(int count, std::uint64_t seed) {
  SyntheticCardStream stream(seed);
  std::vector<CardRecord> cards;
  cards.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) cards.push_back(stream.Next());
  return cards;
}

}  // namespace qb::bench
