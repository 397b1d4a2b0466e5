/*
 * Builds a printed card in two steps: a fresh one from the record's own members, then the postal
 * lines and labelled details of its contact added on top.
 */
#include "pdf/card_texts.h"

#include <optional>

#include "formats/member_text.h"
#include "formats/postal_address.h"
#include "formats/printed_forms.h"

namespace qb {

PrintedCard PrintedCardOf(const CardRecord& c) {
  PrintedCard p;
  p.first = PcToUtf8(c.FirstName.view());
  p.last = PcToUtf8(c.LastName.view());
  p.company = PcToUtf8(c.Company.view());
  p.address1 = PcToUtf8(c.Address1.view());
  p.address2 = PcToUtf8(c.Address2.view());
  p.city = PcToUtf8(c.City.view());
  p.state = PcToUtf8(c.State.view());
  p.zip = PcToUtf8(PrintedZipCode(c.ZipCode.view()));
  p.phone = PcToUtf8(PrintedPhone(c.Phone.view()));
  // Blank notes go in too, so each keeps its place.
  p.notes = {PcToUtf8(c.Note1.view()), PcToUtf8(c.Note2.view()), PcToUtf8(c.Note3.view())};
  return p;
}

void AddContactTexts(PrintedCard& printed, const Contact& contact, std::string_view home_country) {
  // Without one, postal stays untouched; details are appended, so a second call would repeat them.
  if (const std::optional<ContactAddress> address = PrintedAddress(contact))
    printed.postal = PostalLines(*address, home_country);
  // Type "work" gives "E-mail (work): ...", an empty type just "E-mail: ...".
  auto typed = [](std::string_view kind, const std::string& type) {
    return type.empty() ? std::string(kind) : std::string(kind) + " (" + type + ")";
  };
  for (const ContactEmail& e : contact.emails) printed.details.push_back(typed("E-mail", e.type) + ": " + e.address);
  for (const ContactPhone& p : contact.phones) printed.details.push_back(typed("Phone", p.type) + ": " + p.text);
}

}  // namespace qb
