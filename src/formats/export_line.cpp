/*
 * Turns a card into its export line in two steps: FormatForExport changes the zip code and phone
 * inside the card, then ExportLine reads the members as they stand.
 */
#include "formats/export_line.h"

namespace qb {

void FormatZipForExport(CountedString<10>& zip) {
  const std::string_view v = zip.view();
  if (v.size() > 5 && v[5] != '-') InsertInto(zip, "-", 6);
}

void FormatPhoneForExport(CountedString<14>& phone) {
  if (phone.empty() || !(phone.view() > std::string_view(" "))) return;
  // Each position counts the marks already put in, so the order matters: 2125550000 becomes
  // (2125550000, then (212)5550000, then (212)555-0000.
  InsertInto(phone, "(", 1);
  InsertInto(phone, ")", 5);
  InsertInto(phone, "-", 9);
}

void FormatForExport(CardRecord& card) {
  FormatZipForExport(card.ZipCode);
  FormatPhoneForExport(card.Phone);
}

std::string ExportLine(const CardRecord& c) {
  const std::string_view fields[] = {c.LastName.view(), c.FirstName.view(), c.Company.view(), c.Address1.view(),
                                     c.Address2.view(), c.City.view(),      c.State.view(),   c.ZipCode.view(),
                                     c.Phone.view(),    c.Note1.view(),     c.Note2.view(),   c.Note3.view(),
                                     c.Code.view()};
  std::string line = "\"";
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) line += "\",\"";
    first = false;
    line += f;
  }
  line += '"';
  return line;
}

}  // namespace qb
