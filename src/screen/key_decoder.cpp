#include "screen/key_decoder.h"

#include <cstring>

#include "platform/pc_charset.h"

namespace qb {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::size_t kLongestSequence = 48;  // anything longer is noise and is dropped

// Modifier bits as xterm numbers them in CSI 1;m: m - 1 = Shift 1 | Alt 2 | Ctrl 4 | Meta 8.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// The scan codes a PC keyboard gives for one key alone and with Shift, Ctrl and Alt.
struct ScanSet {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr ScanSet kF[13] = {
    {0, 0, 0, 0},
    {59, 84, 94, 104}, {60, 85, 95, 105}, {61, 86, 96, 106}, {62, 87, 97, 107},
    {63, 88, 98, 108}, {64, 89, 99, 109}, {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
};
constexpr ScanSet kHome{71, 71, 119, 151}, kUp{72, 72, 141, 152}, kPgUp{73, 73, 132, 153},
    kLeft{75, 75, 115, 155}, kCentre{76, 76, 143, 76}, kRight{77, 77, 116, 157},
    kEnd{79, 79, 117, 159}, kDown{80, 80, 145, 160}, kPgDn{81, 81, 118, 161},
    kIns{82, 82, 146, 162}, kDel{83, 83, 147, 163};

// BIOS order: Alt wins over Ctrl, Ctrl over Shift.
std::uint8_t Pick(const ScanSet& k, int mods) {
  if (mods & (kAlt | kMeta)) return k.alt;
  if (mods & kCtrl) return k.ctrl;
  if (mods & kShift) return k.shift;
  return k.plain;
}

// Scan code of Alt with a letter or a key of the digit row; 0 when it has none.
std::uint8_t AltScan(char c) {
  static constexpr const char* kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int kRowStart[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (int r = 0; r < 3; ++r)
    if (const char* p = std::strchr(kRows[r], c); p != nullptr && c != '\0')
      return static_cast<std::uint8_t>(kRowStart[r] + (p - kRows[r]));
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  return 0;
}

bool IsParamByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// The numbers of a parameter string "1;5" (sub-parameters after ':' are ignored); an empty
// parameter counts as 0. Returns false when it holds anything but digits, ';' and ':'.
bool Numbers(std::string_view params, std::vector<int>& out) {
  out.assign(1, 0);
  bool sub = false;
  for (char c : params) {
    if (c == ';') {
      out.push_back(0);
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9') {
      if (!sub && out.back() < 100000) out.back() = out.back() * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

// Modifier bits from an xterm modifier parameter (1 or 0 = none).
int Mods(int m) { return m >= 2 ? m - 1 : 0; }

// The key of a letter that ends a cursor-key or function-key sequence (CSI or SS3).
const ScanSet* LetterKey(char final_byte) {
  switch (final_byte) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'H': return &kHome;
    case 'F': return &kEnd;
    case 'E': case 'G': return &kCentre;  // the keypad's 5 (xterm E, Linux console G)
    case 'P': return &kF[1];
    case 'Q': return &kF[2];
    case 'R': return &kF[3];
    case 'S': return &kF[4];
    default: return nullptr;
  }
}

}  // namespace

void KeyDecoder::Define(std::string_view bytes, std::uint8_t scan) {
  if (bytes.empty()) return;
  for (Definition& d : defined_)
    if (d.bytes == bytes) {
      d.scan = scan;
      return;
    }
  defined_.push_back({std::string(bytes), scan});
}

void KeyDecoder::Feed(std::string_view bytes) {
  held_.append(bytes);
  Run(false);
}

bool KeyDecoder::Next(DecodedInput& out) {
  if (out_.empty()) return false;
  out = out_.front();
  out_.pop_front();
  return true;
}

void KeyDecoder::Expire() { Run(true); }

void KeyDecoder::Clear() {
  held_.clear();
  out_.clear();
}

void KeyDecoder::Run(bool final) {
  while (!held_.empty()) {
    std::size_t used = 0;
    if (Decode(held_, final, used) == Step::NeedMore) return;
    if (used == 0) used = 1;  // never stall on a byte
    held_.erase(0, used);
  }
}

void KeyDecoder::Plain(std::uint8_t code) {
  DecodedInput in;
  in.event.kind = TermEvent::Kind::Key;
  in.event.value = code;
  out_.push_back(in);
}

void KeyDecoder::Extended(std::uint8_t scan) {
  DecodedInput in;
  in.event.kind = TermEvent::Kind::Key;
  in.event.extended = true;
  in.event.value = scan;
  out_.push_back(in);
}

void KeyDecoder::Refuse() {
  DecodedInput in;
  in.type = DecodedInput::Type::Refused;
  out_.push_back(in);
}

KeyDecoder::Step KeyDecoder::Decode(std::string_view s, bool final, std::size_t& used) {
  unsigned char b = static_cast<unsigned char>(s[0]);
  if (b == 0x1B) return DecodeEscape(s, final, used);
  if (b >= 0x80) return DecodeUtf8(s, final, used);
  used = 1;
  if (b == 0x7F) Plain(8);         // the Backspace key sends DEL
  else if (b == 0x00) Extended(3); // Ctrl+@ / Ctrl+Space, as the PC gives it
  else Plain(b);
  return Step::Done;
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view s, bool final, std::size_t& used) {
  if (s.size() == 1) {
    if (!final) return Step::NeedMore;
    Plain(27);
    used = 1;
    return Step::Done;
  }
  char c = s[1];
  Step st = Step::Done;
  if (c == '[') {
    st = DecodeCsi(s, 2, 0, used);
  } else if (c == 'O') {
    st = DecodeSs3(s, 2, 0, used);
  } else if (c == kEsc) {
    // Esc before a whole sequence is Alt with that key; otherwise two Esc presses.
    if (s.size() == 2) {
      if (!final) return Step::NeedMore;
    } else if (s[2] == '[') {
      st = DecodeCsi(s, 3, kAlt, used);
    } else if (s[2] == 'O') {
      st = DecodeSs3(s, 3, kAlt, used);
    }
    if (used == 0 && st == Step::Done) {
      Plain(27);
      used = 1;
    }
  } else if (std::uint8_t scan = AltScan(c); scan != 0) {
    Extended(scan);
    used = 2;
  } else if (flavour_ == Flavour::LinuxConsole) {
    // The console sends Esc before the key's own byte for Alt with any key, and for Shift+Tab
    // (its keymap's Meta_Tab). Taken as Esc, such a key would abandon the edit under way.
    if (c == '\t') Extended(15);                     // Shift+Tab (or Alt+Tab)
    else if (c == '\x7f' || c == '\b') Extended(14); // Alt+Backspace
    else if (c == '\r') Extended(28);                // Alt+Enter
    // any other Alt key has no meaning here and is dropped
    used = 2;
  } else {
    // Esc followed by something that is no Alt key: the Esc, and the rest on its own.
    Plain(27);
    used = 1;
  }
  if (st == Step::NeedMore && final) {
    // The sequence stopped short. Esc [ or Esc O alone were keys typed quickly.
    if (s == "\x1b[" || (s.size() == 3 && s[1] == kEsc)) {
      Plain(27);
      used = 1;
    } else if (s == "\x1bO") {
      Extended(AltScan('o'));
      used = 2;
    } else {
      used = s.size();  // a broken sequence: drop it
    }
    return Step::Done;
  }
  return st;
}

KeyDecoder::Step KeyDecoder::DecodeCsi(std::string_view s, std::size_t start, int extra_mods,
                                       std::size_t& used) {
  std::size_t n = s.size();
  std::size_t i = start;
  if (i >= n) return Step::NeedMore;
  if (s[i] == '[') {
    // Linux console F1-F5: Esc [ [ A .. Esc [ [ E.
    if (i + 1 >= n) return Step::NeedMore;
    char f = s[i + 1];
    if (f >= 'A' && f <= 'E') Extended(Pick(kF[f - 'A' + 1], extra_mods));
    used = i + 2;
    return Step::Done;
  }
  if (s[i] == 'M') {
    // X10 mouse report: Esc [ M and three bytes, each its value + 32.
    if (i + 4 > n) return Step::NeedMore;
    int cb = static_cast<unsigned char>(s[i + 1]) - 32;
    int cx = static_cast<unsigned char>(s[i + 2]) - 32;
    int cy = static_cast<unsigned char>(s[i + 3]) - 32;
    bool release = (cb & 3) == 3 && (cb & (32 | 64)) == 0;
    Mouse(cb, cx, cy, release);
    used = i + 4;
    return Step::Done;
  }
  std::size_t j = i;
  while (j < n && IsParamByte(s[j])) ++j;
  std::size_t params_end = j;
  while (j < n && IsIntermediateByte(s[j])) ++j;
  if (j >= n) {
    if (n > kLongestSequence) {
      used = n;
      return Step::Done;
    }
    return Step::NeedMore;
  }
  if (!IsFinalByte(s[j])) {
    used = j;  // not a sequence after all: drop what was read and go on with this byte
    return Step::Done;
  }
  used = j + 1;
  std::size_t from = extra_mods ? 1 : 0;  // the sequence without the Esc that means Alt
  std::string_view seq = s.substr(from, j + 1 - from);
  if (params_end != j) Registered(seq);  // intermediate bytes: no key the decoder knows
  else CsiKey(seq, s.substr(i, params_end - i), s[j], extra_mods);
  return Step::Done;
}

KeyDecoder::Step KeyDecoder::DecodeSs3(std::string_view s, std::size_t start, int extra_mods,
                                       std::size_t& used) {
  std::size_t n = s.size();
  std::size_t j = start;
  while (j < n && (IsParamByte(s[j]) && s[j] != '<' && s[j] != '=' && s[j] != '>' && s[j] != '?')) ++j;
  if (j >= n) {
    if (n > kLongestSequence) {
      used = n;
      return Step::Done;
    }
    return Step::NeedMore;
  }
  if (!IsFinalByte(s[j])) {
    used = j;
    return Step::Done;
  }
  used = j + 1;
  std::size_t from = extra_mods ? 1 : 0;
  Ss3Key(s.substr(from, j + 1 - from), s.substr(start, j - start), s[j], extra_mods);
  return Step::Done;
}

void KeyDecoder::CsiKey(std::string_view seq, std::string_view params, char final_byte, int extra_mods) {
  if (!params.empty() && (params[0] == '<' || params[0] == '=' || params[0] == '>' || params[0] == '?')) {
    if (params[0] == '<' && (final_byte == 'M' || final_byte == 'm')) {
      // SGR mouse report: Esc [ < button ; x ; y M (press or motion) or m (release).
      std::vector<int> p;
      if (Numbers(params.substr(1), p) && p.size() >= 3) Mouse(p[0], p[1], p[2], final_byte == 'm');
    }
    return;  // other private reports are no keys
  }
  std::vector<int> p;
  if (!Numbers(params, p)) return;
  if (final_byte == '~') {
    int mods = extra_mods | (p.size() >= 2 ? Mods(p[1]) : 0);
    const ScanSet* key = nullptr;
    switch (p[0]) {
      case 1: case 7: key = &kHome; break;
      case 2: key = &kIns; break;
      case 3: key = &kDel; break;
      case 4: case 8: key = &kEnd; break;
      case 5: key = &kPgUp; break;
      case 6: key = &kPgDn; break;
      case 11: case 12: case 13: case 14: case 15: key = &kF[p[0] - 10]; break;
      case 17: case 18: case 19: case 20: case 21: key = &kF[p[0] - 11]; break;
      case 23: case 24:
        // The Linux console sends these for Shift+F1 and Shift+F2 (and for F11, F12).
        if (flavour_ == Flavour::LinuxConsole) {
          key = &kF[p[0] - 22];
          mods |= kShift;
        } else {
          key = &kF[p[0] - 12];
        }
        break;
      // F13-F20 of the VT220 keyboard: Shift+F3 .. Shift+F10 on the PC keyboards that send them.
      case 25: case 26: key = &kF[p[0] - 22]; mods |= kShift; break;
      case 28: case 29: key = &kF[p[0] - 23]; mods |= kShift; break;
      case 31: case 32: case 33: case 34: key = &kF[p[0] - 24]; mods |= kShift; break;
      default: break;
    }
    if (key != nullptr) Extended(Pick(*key, mods));
    else Registered(seq);
    return;
  }
  if (final_byte == 'Z') {  // back tab
    Extended(15);
    return;
  }
  if (const ScanSet* key = LetterKey(final_byte)) {
    int mods = extra_mods | (p.size() >= 2 ? Mods(p[1]) : 0);
    Extended(Pick(*key, mods));
    return;
  }
  Registered(seq);
}

void KeyDecoder::Ss3Key(std::string_view seq, std::string_view params, char final_byte, int extra_mods) {
  std::vector<int> p;
  if (!Numbers(params, p)) return;
  // Older xterms put the modifier alone (Esc O 5 P), newer ones after a 1 (Esc O 1;5 P).
  int mods = extra_mods | Mods(p.back());
  if (const ScanSet* key = LetterKey(final_byte)) {
    Extended(Pick(*key, mods));
    return;
  }
  // The keypad in application mode.
  if (final_byte == 'M') {
    Plain(13);
    return;
  }
  if (final_byte >= 'p' && final_byte <= 'y') {
    Plain(static_cast<std::uint8_t>('0' + (final_byte - 'p')));
    return;
  }
  static constexpr char kKeypad[] = "*+,-./";  // j .. o
  if (final_byte >= 'j' && final_byte <= 'o') {
    Plain(static_cast<std::uint8_t>(kKeypad[final_byte - 'j']));
    return;
  }
  if (final_byte == 'X') {
    Plain('=');
    return;
  }
  Registered(seq);
}

bool KeyDecoder::Registered(std::string_view seq) {
  if (seq.empty()) return false;
  for (const Definition& d : defined_)
    if (d.bytes == seq) {
      Extended(d.scan);
      return true;
    }
  return false;
}

void KeyDecoder::Mouse(int button, int x, int y, bool release) {
  DecodedInput in;
  TermEvent& e = in.event;
  if (button & 64) {
    // Wheel: a notch is a step of the virtual pointer past the kit's thresholds.
    if (release) return;
    switch (button & 3) {
      case 0: wheel_dy_ -= 2; break;
      case 1: wheel_dy_ += 2; break;
      case 2: wheel_dx_ -= 5; break;
      default: wheel_dx_ += 5; break;
    }
    e.kind = TermEvent::Kind::MouseMove;
  } else if (button & 32) {
    e.kind = TermEvent::Kind::MouseMove;
  } else if (release || (button & 128)) {
    return;
  } else if ((button & 3) == 0) {
    e.kind = TermEvent::Kind::MouseLeft;
  } else if ((button & 3) == 2) {
    e.kind = TermEvent::Kind::MouseRight;
  } else {
    return;  // the middle button has no meaning here
  }
  e.x = x + wheel_dx_;
  e.y = y + wheel_dy_;
  out_.push_back(in);
}

KeyDecoder::Step KeyDecoder::DecodeUtf8(std::string_view s, bool final, std::size_t& used) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(0);
  std::size_t len = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 && b0 < 0xF0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
  if (len == 0) {
    Refuse();
    used = 1;
    return Step::Done;
  }
  char32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    if (k >= s.size()) {
      if (!final) return Step::NeedMore;
      Refuse();
      used = s.size();
      return Step::Done;
    }
    if ((byte(k) & 0xC0) != 0x80) {
      Refuse();
      used = k;
      return Step::Done;
    }
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  used = len;
  bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    Refuse();
    return Step::Done;
  }
  // Typed text: only the characters of the upper half; a typed symbol of a control code would
  // act as that control key.
  std::optional<std::uint8_t> pc = UnicodeToPc(cp);
  if (pc && *pc >= 0x80) Plain(*pc);
  else Refuse();
  return Step::Done;
}

}  // namespace qb
