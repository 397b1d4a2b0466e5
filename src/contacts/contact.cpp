/*
 * Chooses a contact's preferred e-mail by one rule that both methods share.
 */
#include "contacts/contact.h"

#include <algorithm>

namespace qb {

namespace {

// Gives 0 for an empty list too, so callers test for that first. Prefs 0, 2, 1, 1 give index 2: a
// set pref beats 0, and a tie keeps the earlier.
std::size_t PreferredIndex(const std::vector<ContactEmail>& emails) {
  std::size_t best = 0;
  for (std::size_t i = 0; i < emails.size(); ++i)
    if (emails[i].pref != 0 && (emails[best].pref == 0 || emails[i].pref < emails[best].pref)) best = i;
  return best;
}

}  // namespace

std::string Contact::PreferredEmail() const {
  if (emails.empty()) return {};
  return emails[PreferredIndex(emails)].address;
}

std::vector<std::string> Contact::EmailsInPreference() const {
  std::vector<std::string> out;
  if (emails.empty()) return out;
  const std::size_t first = PreferredIndex(emails);
  out.push_back(emails[first].address);
  for (std::size_t i = 0; i < emails.size(); ++i)
    if (i != first) out.push_back(emails[i].address);
  return out;
}

}  // namespace qb
