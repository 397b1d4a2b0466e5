// Fuzz target: the LDIF reader on any bytes (and with a small limit), then each contact it read
// written as LDIF and read again, which gives as many contacts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/ldif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qb::LdifReadResult read = qb::ReadLdif(bytes);
  // With a small limit no more contacts come than without.
  if (qb::ReadLdif(bytes, qb::RecordLimits{.longest = 64}).contacts.size() > read.contacts.size()) std::abort();
  (void)qb::LooksLikeLdif(bytes);
  (void)qb::LooksLikeVCard(bytes);
  int n = 0;
  for (const qb::Contact& contact : read.contacts) {
    if (++n > 8) break;
    const std::string text = qb::WriteLdif(contact, qb::CardRecord{});
    if (qb::ReadLdif(text).contacts.size() != 1) std::abort();
  }
  return 0;
}
