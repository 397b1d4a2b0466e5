// KeyDecoder: turns the bytes a terminal sends into key and mouse events. It does no I/O and
// reads no clock: the caller feeds it what it read and, when the decoder is left waiting for
// the rest of a sequence and nothing more comes within the escape delay (about 50 ms), calls
// Expire so that what it holds is taken as it stands (a lone Esc, Alt+O, ...).
//
// It knows the xterm family (xterm, tmux, GNU screen) and the Linux console: cursor and editing
// keys, F1-F12 with Shift, Ctrl and Alt (CSI 1;m P / CSI n;m ~ and the SS3 forms), Shift+Tab,
// Alt+letter and Alt+digit as Esc and the key, UTF-8 text, and mouse reports in the X10 and SGR
// encodings. Extended keys come out as TermEvent{Key, extended = true, value = scan code}.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "screen/terminal.h"

namespace qb {

struct DecodedInput {
  enum class Type {
    Event,    // a key or mouse event
    Refused,  // typed text the PC character set lacks: beep and drop it
  };
  Type type = Type::Event;
  TermEvent event;
};

class KeyDecoder {
 public:
  enum class Flavour {
    Xterm,         // xterm, tmux, GNU screen and their relatives
    LinuxConsole,  // the Linux virtual console: CSI 23~ and 24~ are Shift+F1 and Shift+F2,
                   // Esc Tab is Shift+Tab, and Esc before any other key is Alt with it
  };

  explicit KeyDecoder(Flavour flavour = Flavour::Xterm) : flavour_(flavour) {}

  // A complete CSI or SS3 sequence (as the terminal description gives it) that stands for the
  // extended key `scan`; consulted for sequences the decoder does not know itself.
  void Define(std::string_view bytes, std::uint8_t scan);

  void Feed(std::string_view bytes);
  // Takes the oldest decoded input; false when there is none.
  bool Next(DecodedInput& out);
  // True when bytes are held that may be the start of a longer sequence.
  bool Waiting() const { return !held_.empty(); }
  // Nothing more came in time: decode what is held as it stands.
  void Expire();
  // Forgets held bytes and undelivered input.
  void Clear();

 private:
  enum class Step { Done, NeedMore };
  void Run(bool final);
  Step Decode(std::string_view s, bool final, std::size_t& used);
  Step DecodeEscape(std::string_view s, bool final, std::size_t& used);
  Step DecodeCsi(std::string_view s, std::size_t start, int extra_mods, std::size_t& used);
  Step DecodeSs3(std::string_view s, std::size_t start, int extra_mods, std::size_t& used);
  Step DecodeUtf8(std::string_view s, bool final, std::size_t& used);
  void CsiKey(std::string_view seq, std::string_view params, char final_byte, int extra_mods);
  void Ss3Key(std::string_view seq, std::string_view params, char final_byte, int extra_mods);
  void Mouse(int button, int x, int y, bool release);
  void Plain(std::uint8_t code);
  void Extended(std::uint8_t scan);
  void Refuse();
  bool Registered(std::string_view seq);

  Flavour flavour_;
  std::string held_;
  std::deque<DecodedInput> out_;
  struct Definition {
    std::string bytes;
    std::uint8_t scan;
  };
  std::vector<Definition> defined_;
  // The wheel moves a virtual pointer: every reported position is shifted by what the wheel
  // has added so far, so that the kit sees a notch as a movement past its thresholds.
  int wheel_dx_ = 0, wheel_dy_ = 0;
};

}  // namespace qb
