/*
 * Builds a card's address lines in printing order, then filters out those left with nothing but
 * spaces.
 */
#include "pdf/printed_card.h"

namespace qb {

std::vector<std::string> AddressLinesOf(const PrintedCard& card) {
  std::vector<std::string> lines{card.first + " " + card.last};
  if (IsPresent(card.company)) lines.push_back(card.company);
  if (!card.postal.empty()) {
    lines.insert(lines.end(), card.postal.begin(), card.postal.end());
  } else {
    lines.push_back(card.address1);
    if (IsPresent(card.address2)) lines.push_back(card.address2);
    lines.push_back(card.city + " " + card.state + "  " + card.zip);
  }
  // With both names empty the first line is a lone space, so blanks can only be judged after the
  // joining.
  std::vector<std::string> kept;
  for (std::string& line : lines)
    if (line.find_first_not_of(' ') != std::string::npos) kept.push_back(std::move(line));
  return kept;
}

}  // namespace qb
