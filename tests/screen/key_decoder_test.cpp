#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program_end.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "support/key_codes.h"

namespace qb {
namespace {

using Flavour = KeyDecoder::Flavour;

std::vector<DecodedInput> DecodeAll(KeyDecoder& d) {
  std::vector<DecodedInput> out;
  DecodedInput in;
  while (d.Next(in)) out.push_back(in);
  return out;
}

std::vector<DecodedInput> Decode(std::string_view bytes, Flavour flavour = Flavour::Xterm) {
  KeyDecoder d(flavour);
  d.Feed(bytes);
  d.Expire();
  return DecodeAll(d);
}

using test::Code;
using test::KeyCodes;

struct KeyCase {
  Flavour flavour;
  std::string terminal;  // for the failure message
  std::string key;
  std::string bytes;
  Code expected;
};

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == 0x1b) out += "\\e";
    else if (c < 32 || c >= 127) out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    else out += static_cast<char>(c);
  }
  return out;
}

// The bytes xterm, tmux (any TERM inside it) and the Linux console send for every key of the
// KeyCode table, with the code ReadKeyCode must give.
std::vector<KeyCase> KeyTable() {
  std::vector<KeyCase> t;
  auto add = [&](Flavour f, const std::string& term, const std::string& key, const std::string& bytes, int code,
                 bool ext = true) { t.push_back({f, term, key, bytes, {code, ext}}); };
  const std::string xterm_f[10] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
                                   "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  // Modified forms: CSI 1;m P..S for F1-F4, CSI n;m ~ for F5-F10 (m = 2 Shift, 5 Ctrl, 3 Alt).
  auto modified = [](int i, int m) {
    static const char* kNum[10] = {"", "", "", "", "15", "17", "18", "19", "20", "21"};
    if (i < 4) return std::string("\x1b[1;") + char('0' + m) + char('P' + i);
    return std::string("\x1b[") + kNum[i] + ";" + char('0' + m) + "~";
  };
  for (const char* term : {"xterm", "tmux"}) {
    for (int i = 0; i < 10; ++i) {
      std::string n = "F" + std::to_string(i + 1);
      add(Flavour::Xterm, term, n, xterm_f[i], 187 + i);
      add(Flavour::Xterm, term, "Shift+" + n, modified(i, 2), 212 + i);
      add(Flavour::Xterm, term, "Ctrl+" + n, modified(i, 5), 222 + i);
      add(Flavour::Xterm, term, "Alt+" + n, modified(i, 3), 232 + i);
    }
    add(Flavour::Xterm, term, "Ctrl+Left", "\x1b[1;5D", 243);
    add(Flavour::Xterm, term, "Ctrl+Right", "\x1b[1;5C", 244);
    add(Flavour::Xterm, term, "Ctrl+End", "\x1b[1;5F", 245);
    add(Flavour::Xterm, term, "Ctrl+PgDn", "\x1b[6;5~", 246);
    add(Flavour::Xterm, term, "Ctrl+Home", "\x1b[1;5H", 247);
    add(Flavour::Xterm, term, "Shift+Tab", "\x1b[Z", 143);
    add(Flavour::Xterm, term, "Up", "\x1b[A", 200);
    add(Flavour::Xterm, term, "Down", "\x1b[B", 208);
    add(Flavour::Xterm, term, "Right", "\x1b[C", 205);
    add(Flavour::Xterm, term, "Left", "\x1b[D", 203);
    add(Flavour::Xterm, term, "Up (cursor keys in application mode)", "\x1bOA", 200);
    add(Flavour::Xterm, term, "Left (cursor keys in application mode)", "\x1bOD", 203);
    add(Flavour::Xterm, term, "Ins", "\x1b[2~", 210);
    add(Flavour::Xterm, term, "Del", "\x1b[3~", 211);
    add(Flavour::Xterm, term, "PgUp", "\x1b[5~", 201);
    add(Flavour::Xterm, term, "PgDn", "\x1b[6~", 209);
    add(Flavour::Xterm, term, "F11", "\x1b[23~", 139);
    add(Flavour::Xterm, term, "F12", "\x1b[24~", 140);
    add(Flavour::Xterm, term, "Shift+F12", "\x1b[24;2~", 142);
    add(Flavour::Xterm, term, "Ctrl+PgUp", "\x1b[5;5~", 138);
  }
  add(Flavour::Xterm, "xterm", "Home", "\x1b[H", 199);
  add(Flavour::Xterm, "xterm", "End", "\x1b[F", 207);
  add(Flavour::Xterm, "xterm", "Home (application mode)", "\x1bOH", 199);
  add(Flavour::Xterm, "xterm", "End (application mode)", "\x1bOF", 207);
  add(Flavour::Xterm, "xterm", "Shift+Home counts as Home", "\x1b[1;2H", 199);
  add(Flavour::Xterm, "xterm", "Ctrl+Shift+Left counts as Ctrl+Left", "\x1b[1;6D", 243);
  add(Flavour::Xterm, "xterm", "Shift+F1, old form", "\x1bO2P", 212);
  add(Flavour::Xterm, "xterm", "Ctrl+F1, old form", "\x1bO5P", 222);
  add(Flavour::Xterm, "xterm", "Alt+F1 as Esc and F1", "\x1b\x1bOP", 232);
  add(Flavour::Xterm, "xterm", "Alt+F5 as Esc and F5", "\x1b\x1b[15~", 236);
  add(Flavour::Xterm, "xterm", "Alt+Ctrl+F1: Alt wins", "\x1b[1;7P", 232);
  add(Flavour::Xterm, "xterm", "F1 of the VT220 keypad", "\x1b[11~", 187);
  add(Flavour::Xterm, "tmux", "Home", "\x1b[1~", 199);
  add(Flavour::Xterm, "tmux", "End", "\x1b[4~", 207);
  add(Flavour::Xterm, "rxvt", "Home", "\x1b[7~", 199);
  add(Flavour::Xterm, "rxvt", "End", "\x1b[8~", 207);

  // The Linux console: F1-F5 as CSI [ A..E; Shift+F1-F10 as its F11-F20. It sends nothing of
  // its own for Ctrl or Alt with the function keys (Alt+Fn switches consoles) nor for Ctrl with
  // the cursor keys.
  const std::string linux_shift[10] = {"23", "24", "25", "26", "28", "29", "31", "32", "33", "34"};
  for (int i = 0; i < 10; ++i) {
    std::string n = "F" + std::to_string(i + 1);
    std::string plain = i < 5 ? std::string("\x1b[[") + char('A' + i) : xterm_f[i];
    add(Flavour::LinuxConsole, "linux", n, plain, 187 + i);
    add(Flavour::LinuxConsole, "linux", "Shift+" + n, "\x1b[" + linux_shift[i] + "~", 212 + i);
  }
  add(Flavour::LinuxConsole, "linux", "Home", "\x1b[1~", 199);
  add(Flavour::LinuxConsole, "linux", "Ins", "\x1b[2~", 210);
  add(Flavour::LinuxConsole, "linux", "Del", "\x1b[3~", 211);
  add(Flavour::LinuxConsole, "linux", "End", "\x1b[4~", 207);
  add(Flavour::LinuxConsole, "linux", "PgUp", "\x1b[5~", 201);
  add(Flavour::LinuxConsole, "linux", "PgDn", "\x1b[6~", 209);
  add(Flavour::LinuxConsole, "linux", "Up", "\x1b[A", 200);
  add(Flavour::LinuxConsole, "linux", "Down", "\x1b[B", 208);
  add(Flavour::LinuxConsole, "linux", "Right", "\x1b[C", 205);
  add(Flavour::LinuxConsole, "linux", "Left", "\x1b[D", 203);
  add(Flavour::LinuxConsole, "linux", "Shift+Tab", "\x1b\t", 143);

  // Alt with the letters, in every terminal Esc and the letter (either case).
  const struct {
    const char* letters;
    int first_code;
  } rows[] = {{"qwertyuiop", 144}, {"asdfghjkl", 158}, {"zxcvbnm", 172}};
  for (const auto& row : rows)
    for (int i = 0; row.letters[i] != '\0'; ++i) {
      char c = row.letters[i];
      std::string name = std::string("Alt+") + char(c - 'a' + 'A');
      add(Flavour::Xterm, "xterm", name, std::string("\x1b") + c, row.first_code + i);
      add(Flavour::Xterm, "tmux", name + " with Shift", std::string("\x1b") + char(c - 'a' + 'A'), row.first_code + i);
      add(Flavour::LinuxConsole, "linux", name, std::string("\x1b") + c, row.first_code + i);
    }

  // Ordinary keys.
  for (Flavour f : {Flavour::Xterm, Flavour::LinuxConsole}) {
    std::string term = f == Flavour::Xterm ? "xterm" : "linux";
    add(f, term, "Enter", "\r", 13, false);
    add(f, term, "Backspace (DEL)", "\x7f", 8, false);
    add(f, term, "Backspace (Ctrl+H)", "\x08", 8, false);
    add(f, term, "Tab", "\t", 9, false);
    add(f, term, "Ctrl+S", "\x13", 19, false);
    add(f, term, "Ctrl+Q", "\x11", 17, false);
    add(f, term, "Ctrl+C", "\x03", 3, false);
    add(f, term, "Ctrl+Z", "\x1a", 26, false);
    add(f, term, "Ctrl+A", "\x01", 1, false);
    add(f, term, "a", "a", 'a', false);
    add(f, term, "space", " ", ' ', false);
    add(f, term, "~", "~", '~', false);
  }
  return t;
}

TEST(KeyDecoderTable, EveryKeyOfTheTableUnderEachTerminal) {
  for (const KeyCase& c : KeyTable()) {
    std::vector<Code> got = KeyCodes(c.bytes, c.flavour);
    EXPECT_EQ(got, std::vector<Code>{c.expected}) << c.terminal << " " << c.key << " " << Printable(c.bytes);
  }
}

TEST(KeyDecoderTable, KeysOfNoMeaningAreSkipped) {
  // Ctrl+Up, Alt+Home, Ctrl+@ and unknown or private reports give no code: the next key comes.
  const std::string noises[] = {"\x1b[1;5A", "\x1b[1;3H", std::string("\0", 1), "\x1b[99~", "\x1b[I",
                                "\x1b[?1;2c", "\x1b[200~", "\x1b[2 q", "\x1bO5Y"};
  for (const std::string& noise : noises) {
    EXPECT_EQ(KeyCodes(noise + "x"), (std::vector<Code>{{'x', false}})) << Printable(noise);
  }
}

TEST(KeyDecoderTable, LinuxConsoleTakesItsCodesForShiftedFunctionKeys) {
  // The same bytes are F11 and F12 elsewhere.
  EXPECT_EQ(KeyCodes("\x1b[23~", Flavour::LinuxConsole), (std::vector<Code>{{212, true}}));
  EXPECT_EQ(KeyCodes("\x1b[23~", Flavour::Xterm), (std::vector<Code>{{139, true}}));
}

TEST(KeyDecoderEsc, LoneEscWaitsForTheDelayThenCounts) {
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_TRUE(d.Waiting());
  EXPECT_TRUE(DecodeAll(d).empty());
  d.Expire();
  EXPECT_FALSE(d.Waiting());
  std::vector<DecodedInput> out = DecodeAll(d);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].event.value, 27);
  EXPECT_FALSE(out[0].event.extended);
}

TEST(KeyDecoderEsc, SequencesSplitAcrossReadsAreJoined) {
  KeyDecoder d;
  d.Feed("\x1b[1;");
  EXPECT_TRUE(d.Waiting());
  d.Feed("5P");
  std::vector<DecodedInput> out = DecodeAll(d);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].event.extended);
  EXPECT_EQ(out[0].event.value, 94);  // Ctrl+F1
  EXPECT_FALSE(d.Waiting());
}

TEST(KeyDecoderEsc, WhatIsLeftWhenTheDelayEnds) {
  struct Case {
    std::string bytes;
    std::vector<Code> codes;
  };
  const Case cases[] = {
      {"\x1b\x1b", {{27, false}, {27, false}}},             // Esc pressed twice
      {"\x1b[", {{27, false}, {'[', false}}},               // Esc, then [
      {"\x1bO", {{152, true}}},                             // Alt+O
      {"\x1b\x1b[", {{27, false}, {27, false}, {'[', false}}},
      {"\x1b[1;5", {}},                                     // a broken sequence is dropped
      {"\x1b,", {{27, false}, {',', false}}},               // Esc and a key with no Alt code
      {"\x1b\r", {{27, false}, {13, false}}},
      {"ab\x1b", {{'a', false}, {'b', false}, {27, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyCodes(c.bytes), c.codes) << Printable(c.bytes);
}

TEST(KeyDecoderEsc, LinuxConsoleAltKeysAreNeverAnEsc) {
  // The console puts Esc before the byte of every key pressed with Alt; none may reach the
  // program as an Esc, which would abandon an edit.
  struct Case {
    std::string bytes;
    std::vector<Code> codes;
  };
  const Case cases[] = {
      {"\x1b\t", {{143, true}}},          // Shift+Tab
      {"\x1b\t\x1b\t", {{143, true}, {143, true}}},
      {"\x1b\x7f", {}},                    // Alt+Backspace: no code of its own here
      {"\x1b\b", {}},
      {"\x1b\r", {}},                      // Alt+Enter
      {"\x1b,", {}},                        // Alt with a key that has no Alt code
      {"\x1b ", {}},
      {"\x1bx", {{173, true}}},             // Alt+X as everywhere
      {"\x1b\x1b", {{27, false}, {27, false}}},  // Esc pressed twice stays two Esc
      {"\x1b", {{27, false}}},              // a lone Esc stays an Esc
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyCodes(c.bytes, Flavour::LinuxConsole), c.codes) << Printable(c.bytes);
}

TEST(KeyDecoderEsc, BrokenSequenceDoesNotSwallowTheNextKey) {
  EXPECT_EQ(KeyCodes("\x1b[1\x01"), (std::vector<Code>{{1, false}}));
  EXPECT_EQ(KeyCodes("\x1b[1;5\x1b[A"), (std::vector<Code>{{200, true}}));
}

TEST(KeyDecoderEsc, RunawaySequenceIsDropped) {
  KeyDecoder d;
  d.Feed("\x1b[" + std::string(100, '1'));
  EXPECT_FALSE(d.Waiting());
  d.Feed("q");
  std::vector<DecodedInput> out = DecodeAll(d);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].event.value, 'q');
}

TEST(KeyDecoderDefine, TerminalDescriptionAddsSequences) {
  KeyDecoder d;
  d.Define("\x1b[99~", 59);
  d.Define("\x1bOw", 59);  // a known keypad sequence keeps its meaning
  d.Feed("\x1b[99~");
  std::vector<DecodedInput> out = DecodeAll(d);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].event.extended);
  EXPECT_EQ(out[0].event.value, 59);
  d.Feed("\x1bOw");
  out = DecodeAll(d);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].event.value, '7');
}

TermEvent Only(std::string_view bytes) {
  std::vector<DecodedInput> out = Decode(bytes);
  EXPECT_EQ(out.size(), 1u) << Printable(std::string(bytes));
  return out.empty() ? TermEvent{} : out[0].event;
}

std::string X10(int button, int x, int y) {
  return std::string("\x1b[M") + char(32 + button) + char(32 + x) + char(32 + y);
}

TEST(KeyDecoderMouse, X10AndSgrReports) {
  struct Case {
    std::string bytes;
    TermEvent::Kind kind;
    int x, y;
  };
  using K = TermEvent::Kind;
  const Case cases[] = {
      {X10(0, 10, 5), K::MouseLeft, 10, 5},
      {X10(2, 80, 25), K::MouseRight, 80, 25},
      {X10(35, 1, 1), K::MouseMove, 1, 1},     // motion, no button
      {X10(32, 7, 8), K::MouseMove, 7, 8},     // motion with the left button held
      {X10(16, 3, 4), K::MouseLeft, 3, 4},     // Ctrl+click is a click
      {"\x1b[<0;10;5M", K::MouseLeft, 10, 5},
      {"\x1b[<2;3;4M", K::MouseRight, 3, 4},
      {"\x1b[<35;300;120M", K::MouseMove, 300, 120},  // beyond what X10 can report
  };
  for (const Case& c : cases) {
    TermEvent e = Only(c.bytes);
    EXPECT_EQ(e.kind, c.kind) << Printable(c.bytes);
    EXPECT_EQ(e.x, c.x) << Printable(c.bytes);
    EXPECT_EQ(e.y, c.y) << Printable(c.bytes);
  }
  // Releases and the middle button give nothing.
  EXPECT_TRUE(Decode(X10(3, 10, 5)).empty());
  EXPECT_TRUE(Decode("\x1b[<0;10;5m").empty());
  EXPECT_TRUE(Decode(X10(1, 10, 5)).empty());
  EXPECT_TRUE(Decode("\x1b[<1;10;5M").empty());
}

TEST(KeyDecoderMouse, ReportSplitAcrossReads) {
  KeyDecoder d;
  std::string r = X10(0, 10, 5);
  d.Feed(r.substr(0, 4));
  EXPECT_TRUE(d.Waiting());
  d.Feed(r.substr(4));
  std::vector<DecodedInput> out = DecodeAll(d);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].event.kind, TermEvent::Kind::MouseLeft);
}

TEST(KeyDecoderMouse, WheelAndMovementGiveTheMovedCodes) {
  std::string bytes = X10(35, 40, 13)         // first sighting: no code
                      + "\x1b[<35;40;10M"     // three lines up
                      + "\x1b[<0;40;10M"      // left button
                      + "\x1b[<2;40;10M"      // right button
                      + "\x1b[<65;40;10M"     // wheel down
                      + "\x1b[<64;40;10M"     // wheel up
                      + "\x1b[<35;50;10M"     // ten columns right
                      + "\x1b[<35;51;11M"     // too small a step
                      + "\x1b[<35;40;11M";    // eleven columns left
  std::vector<Code> expected = {{128, true}, {133, true}, {132, true}, {129, true},
                                {128, true}, {131, true}, {130, true}};
  EXPECT_EQ(KeyCodes(bytes), expected);
}

TEST(KeyDecoderMouse, WheelShiftsLaterPositionsAlike) {
  std::vector<DecodedInput> out = Decode("\x1b[<64;10;10M\x1b[<35;10;10M\x1b[<67;10;10M\x1b[<35;12;10M");
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].event.y, 8);
  EXPECT_EQ(out[1].event.y, 8);  // the pointer did not move: the same place as after the notch
  EXPECT_EQ(out[2].event.x, 15);
  EXPECT_EQ(out[3].event.x, 17);
  EXPECT_EQ(out[3].event.y, 8);
}

TEST(KeyDecoderText, Utf8TextBecomesItsPcCode) {
  struct Case {
    std::string bytes;
    std::vector<Code> codes;
    int refused;
  };
  const Case cases[] = {
      {"\xc3\xa9", {{130, false}}, 0},                  // é
      {"\xc3\xbc", {{129, false}}, 0},                  // ü
      {"\xc3\x9f", {{225, false}}, 0},                  // ß
      {"\xe2\x96\x91", {{176, false}}, 0},              // light shade
      {"\xc2\xa0", {{255, false}}, 0},                  // no-break space
      {"\xce\xb2", {{225, false}}, 0},                  // Greek beta
      {"a\xc3\xa9z", {{'a', false}, {130, false}, {'z', false}}, 0},
      {"\xe2\x82\xac", {}, 1},                          // euro sign: not in the set
      {"\xe4\xb8\xad", {}, 1},                          // a CJK character
      {"\xf0\x9f\x98\x80", {}, 1},                      // an emoji
      {"\xe2\x98\xba", {}, 1},                          // the symbol of code 1 is no Ctrl+A
      {"\xff", {}, 1},                                  // not UTF-8
      {"\xc3" "A", {{'A', false}}, 1},                  // a cut-off character
      {"\xe0\x80\x80", {}, 1},                          // overlong
      {"\xc3", {}, 1},                                  // incomplete when the delay ends
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyCodes(c.bytes), c.codes) << Printable(c.bytes);
    int refused = 0;
    for (const DecodedInput& in : Decode(c.bytes))
      if (in.type == DecodedInput::Type::Refused) ++refused;
    EXPECT_EQ(refused, c.refused) << Printable(c.bytes);
  }
}

TEST(KeyDecoderText, CharacterSplitAcrossReads) {
  KeyDecoder d;
  d.Feed("\xe2\x96");
  EXPECT_TRUE(d.Waiting());
  d.Feed("\x93");
  std::vector<DecodedInput> out = DecodeAll(d);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].event.value, 178);
}

TEST(KeyDecoderText, ClearForgetsEverything) {
  KeyDecoder d;
  d.Feed("abc\x1b[");
  d.Clear();
  EXPECT_FALSE(d.Waiting());
  d.Feed("A");
  std::vector<DecodedInput> out = DecodeAll(d);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].event.value, 'A');
}

}  // namespace
}  // namespace qb
