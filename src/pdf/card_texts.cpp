/*
 * Turns a stored card into the UTF-8 texts that printed output uses, each field converted from the
 * PC character set.
 */
#include "pdf/card_texts.h"

#include "formats/member_text.h"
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
  // Zip and phone get their printed form first, then the conversion.
  p.zip = PcToUtf8(PrintedZipCode(c.ZipCode.view()));
  p.phone = PcToUtf8(PrintedPhone(c.Phone.view()));
  p.notes = {PcToUtf8(c.Note1.view()), PcToUtf8(c.Note2.view()), PcToUtf8(c.Note3.view())};
  return p;
}

}  // namespace qb
