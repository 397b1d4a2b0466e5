// KeyCodes: what ReadKeyCode makes of terminal bytes — the key decoder's events played
// through the screen kit on a headless terminal — for the decoder's and tmux's key tests.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "platform/program_end.h"
#include "screen/headless_terminal.h"
#include "screen/key_decoder.h"
#include "screen/screen_kit.h"

namespace qb::test {

struct Code {
  int code;
  bool extended;
  bool operator==(const Code&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Code& c) {
  return os << (c.extended ? "ext " : "") << c.code;
}

inline std::vector<Code> KeyCodes(std::string_view bytes, KeyDecoder::Flavour flavour = KeyDecoder::Flavour::Xterm) {
  KeyDecoder d(flavour);
  d.Feed(bytes);
  d.Expire();
  HeadlessTerminal term;
  DecodedInput in;
  while (d.Next(in)) {
    if (in.type == DecodedInput::Type::Refused) continue;
    const TermEvent& e = in.event;
    switch (e.kind) {
      case TermEvent::Kind::Key:
        if (e.extended) term.Scan(e.value);
        else term.Key(e.value);
        break;
      case TermEvent::Kind::MouseMove: term.MouseAt(e.x, e.y); break;
      case TermEvent::Kind::MouseLeft: term.Ext(133); break;
      case TermEvent::Kind::MouseRight: term.Ext(132); break;
      default: break;
    }
  }
  ScreenKit kit(term);
  std::vector<Code> out;
  try {
    for (;;) {
      int code = kit.ReadKeyCode();
      out.push_back({code, kit.LastKeyExtended()});
    }
  } catch (const ProgramAbort&) {
    // the end of the script
  }
  return out;
}

}  // namespace qb::test
