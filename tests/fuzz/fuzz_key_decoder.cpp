// Fuzz target: the key decoder fed arbitrary terminal bytes in arbitrary chunks.
// The first byte picks the flavour and a few defined sequences; the rest is fed in pieces
// whose sizes come from the input itself, with an expiry between some of them, so that
// sequences cut at every point are decoded too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  qb::KeyDecoder decoder(mode & 1 ? qb::KeyDecoder::Flavour::LinuxConsole : qb::KeyDecoder::Flavour::Xterm);
  if (mode & 2) decoder.Define("\x1b[1;5H", 0x77);
  if (mode & 4) decoder.Define("\x1bOw", 0x4F);
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  qb::DecodedInput out;
  while (!rest.empty()) {
    const std::size_t piece = 1 + static_cast<std::uint8_t>(rest[0]) % 8;
    const std::string_view chunk = rest.substr(0, piece);
    rest.remove_prefix(chunk.size());
    decoder.Feed(chunk);
    if (!chunk.empty() && (static_cast<std::uint8_t>(chunk.back()) & 0x10)) decoder.Expire();
    while (decoder.Next(out)) {
    }
  }
  decoder.Expire();
  while (decoder.Next(out)) {
  }
  if (mode & 8) decoder.Clear();
  return 0;
}
