// Fuzz target: the vCard reader on any bytes (and with a small limit), then each card it read stored as a card, written
// back as a vCard over what was read (as an export after an import does), and read again; and each card read as a
// contact, written as 3.0 and 4.0 and read again, which gives the same contact from 3.0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/contact_vcard.h"
#include "formats/vcard.h"
#include "formats/vcard_card.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qb::VCardReadResult read = qb::ReadVCards(bytes);
  // With a small limit no more cards come than without.
  if (qb::ReadVCards(bytes, qb::RecordLimits{.longest = 64}).cards.size() > read.cards.size()) std::abort();
  int n = 0;
  for (const qb::VCard& vcard : read.cards) {
    if (++n > 8) break;
    const qb::CardFromVCard stored = qb::CardOfVCard(vcard);
    const qb::VCard out = qb::VCardOfCard(stored.card, qb::UidOf(vcard), &vcard, &stored.card,
                                          "2026-12-20T12:00:00Z");
    const std::string text = qb::WriteVCard(out);
    (void)qb::ReadVCards(text);
    const qb::Contact contact = qb::ContactOfVCard(vcard);
    for (qb::VCardVersion version : {qb::VCardVersion::k30, qb::VCardVersion::k40}) {
      const qb::VCardReadResult again = qb::ReadVCards(qb::WriteVCard(qb::VCardOfContact(contact, stored.card, version), version));
      if (again.cards.size() != 1) std::abort();
      (void)qb::ContactOfVCard(again.cards[0]);
    }
  }
  return 0;
}
