// Postal addresses in their countries' layouts, and when the card cannot print one itself.
#include <gtest/gtest.h>

#include "formats/postal_address.h"

namespace qb {
namespace {

TEST(PostalAddress, CountryCodes) {
  // A missing country counts as the United States, while an unknown name gives an empty code
  // instead of a guess.
  const std::pair<std::string, std::string> cases[] = {
      {"", "US"}, {"U.S.A.", "US"}, {"United States", "US"}, {"UK", "GB"}, {"United Kingdom", "GB"},
      {"Deutschland", "DE"}, {"fr", "FR"}, {"Narnia", ""}};
  for (const auto& [name, code] : cases) EXPECT_EQ(CountryCode(name), code) << name;
}

TEST(PostalAddress, LinesInTheLayoutOfTheCountry) {
  // home is the country the mail is sent from: the same London address ends in UNITED KINGDOM from
  // the US and has no country line from GB. The initializers must follow the members' declaration
  // order, which is why extended stands before street although the street is printed first.
  struct Case {
    ContactAddress address;
    std::string home;
    std::vector<std::string> lines;
  } cases[] = {
      {{.street = "10 Downing Street", .locality = "London", .postcode = "SW1A 2AA", .country = "United Kingdom"},
       "US",
       {"10 Downing Street", "LONDON", "SW1A 2AA", "UNITED KINGDOM"}},
      {{.street = "10 Downing Street", .locality = "London", .postcode = "SW1A 2AA", .country = "UK"},
       "GB",
       {"10 Downing Street", "LONDON", "SW1A 2AA"}},
      {{.street = "Hauptstraße 5\nHinterhaus", .locality = "Berlin", .postcode = "10115", .country = "Germany"},
       "US",
       {"Hauptstraße 5", "Hinterhaus", "10115 Berlin", "GERMANY"}},
      {{.extended = "Suite 5", .street = "1 Main St", .locality = "Austin", .region = "TX", .postcode = "78701"},
       "US",
       {"1 Main St", "Suite 5", "Austin TX  78701"}},
      {{.street = "1 Rue de Rivoli", .locality = "Paris", .postcode = "75001", .country = "France"},
       "FR",
       {"1 Rue de Rivoli", "75001 Paris"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PostalLines(c.address, c.home), c.lines) << c.address.street;
}

TEST(PostalAddress, OnOneLine) {
  // Street lines and the extended part are joined with commas, but a line break in a label becomes
  // a blank.
  EXPECT_EQ(AddressOnOneLine({.extended = "Suite 5", .street = "1 Main St\nBuilding C", .locality = "Austin",
                              .region = "TX", .postcode = "78701", .country = "USA"}),
            "1 Main St, Building C, Suite 5, Austin TX 78701, USA");
  EXPECT_EQ(AddressOnOneLine({.label = "1 Main St\nAustin"}), "1 Main St Austin");
}

TEST(PostalAddress, PrintedOnlyWhenTheCardCannotHoldIt) {
  Contact us;
  us.addresses = {{.street = "1 Main St", .locality = "Austin", .region = "TX", .postcode = "78701"}};
  EXPECT_FALSE(PrintedAddress(us));
  Contact uk;
  uk.addresses = {{.street = "10 Downing Street", .locality = "London", .postcode = "SW1A 2AA", .country = "UK"}};
  // Stops the test here if there is no address, since the next line dereferences the result.
  ASSERT_TRUE(PrintedAddress(uk));
  EXPECT_EQ(PrintedAddress(uk)->postcode, "SW1A 2AA");
  Contact spelled = us;
  // An entry in originals, keyed by the member's name, is enough to have the address printed: the
  // same address without it gave nothing above.
  spelled.originals["City"] = "Austin, Texas, a city of many names";
  EXPECT_TRUE(PrintedAddress(spelled));
  EXPECT_FALSE(PrintedAddress(Contact{}));
}

}  // namespace
}  // namespace qb
