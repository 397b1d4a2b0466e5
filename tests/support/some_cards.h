// Cards made by rule, for tests that need many. FillSomeCard: pseudo-random cards for the tests
// that compare card files made two ways: few distinct values per member (long runs of equal
// keys), empty members, and bytes past the last name's length left by a longer value assigned
// first. ManyCards: a plain pattern of repeating values.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "support/card.h"

namespace qb::test {

struct SomeCardShape {
  std::string_view leftover = "SHORTENED-NAME";  // the last name's first, longer value
  int companies = 3;                             // distinct company values, the empty one included
  bool tag_some = true;                          // about a third of the cards tagged
};

// Fills `c` from `rng`: the same draws, in the same order, for the same shape and seed.
inline void FillSomeCard(CardRecord& c, std::mt19937& rng, const SomeCardShape& shape = {}) {
  auto text = [&](int values, int length) {
    const int v = int(rng() % unsigned(values));
    return v == 0 ? std::string() : std::string(std::size_t(v % length + 1), char('A' + v % 26));
  };
  c.LastName = std::string(shape.leftover);
  c.LastName = text(40, 12);
  c.FirstName = text(30, 9);
  c.Company = text(shape.companies, 20);
  c.Address1 = text(200, 30);
  c.City = text(25, 15);
  c.State = text(8, 2);
  c.ZipCode = text(60, 10);
  c.Phone = text(300, 14);
  c.Note1 = text(5, 47);
  c.Code = text(4, 1);
  if (shape.tag_some) c.TagMark = rng() % 3 == 0 ? 1 : 0;
}

// `n` cards with repeating values: 37 last names, 11 first names, 13 cities, ACME on two cards
// in three, a phone on four in five, codes B and A by turns, every third tagged from the first.
inline std::vector<CardRecord> ManyCards(int n) {
  std::vector<CardRecord> cards;
  for (int i = 0; i < n; ++i)
    cards.push_back(Card{.last = "NAME" + std::to_string(i % 37),
                         .first = "F" + std::to_string(i % 11),
                         .company = i % 3 ? "ACME" : "",
                         .addr1 = std::to_string(i) + " MAIN ST",
                         .city = "CITY" + std::to_string(i % 13),
                         .state = "NY",
                         .zip = std::to_string(10000 + i % 50),
                         .phone = i % 5 ? "212555" + std::to_string(1000 + i) : "",
                         .code = i % 2 ? "A" : "B",
                         .tagged = i % 3 == 0});
  return cards;
}

}  // namespace qb::test
