// The vCard reader and writer: small cases of every version, written bytes checked octet by octet.
#include "formats/vcard.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qb {
namespace {

// The values of every property of the first card, as "NAME=value" lines.
std::vector<std::string> Values(const VCardReadResult& r) {
  // Without a card the list stays empty, so a case that expects no cards also expects no values.
  // Groups and parameters are left out, so the tests that care about those look at the properties
  // directly.
  std::vector<std::string> out;
  if (r.cards.empty()) return out;
  for (const auto& p : r.cards[0].properties) out.push_back(p.name + "=" + p.value);
  return out;
}

// One input with the outcome it must give. `values` covers the first card alone, while `cards` and
// `problems` count over the whole input, so a second card shows up in the count but not in its
// contents.
struct ReadCase {
  const char* what;
  std::string input;
  std::vector<std::string> values;  // of the first card
  std::size_t cards;
  std::size_t problems;
};

class VCardReadTest : public testing::TestWithParam<ReadCase> {};

// The three checks are EXPECTs, so one failing case reports the wrong card count, problem count
// and values together, each labelled with `what`.
TEST_P(VCardReadTest, Reads) {
  const ReadCase& c = GetParam();
  const VCardReadResult r = ReadVCards(c.input);
  EXPECT_EQ(r.cards.size(), c.cards) << c.what;
  EXPECT_EQ(r.problems.size(), c.problems) << c.what;
  EXPECT_EQ(Values(r), c.values) << c.what;
}

const std::string kB = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
const std::string kE = "END:VCARD\r\n";

// Pairs worth comparing: a 3.0 fold drops its blank, so "one " and " two" join as "one two"
// through the blank before the break, while 2.1 keeps the blank after it. Values come out in one
// form whatever the version: bytes as UTF-8 (FC becomes C3 BC), and text in escaped form, so the
// decoded line break and the comma of "a=0D=0Ab, c" become \n and \, again.
INSTANTIATE_TEST_SUITE_P(
    Cases, VCardReadTest,
    testing::Values(
        ReadCase{"empty file", "", {}, 0, 0},
        ReadCase{"blank lines only", "\r\n\r\n  \n", {}, 0, 0},
        ReadCase{"plain 3.0", kB + "FN:Ann Adams\r\nN:Adams;Ann;;;\r\n" + kE, {"FN=Ann Adams", "N=Adams;Ann;;;"}, 1, 0},
        ReadCase{"folded line", kB + "NOTE:one \r\n two\r\n\tthree\r\n" + kE, {"NOTE=one twothree"}, 1, 0},
        // "é" is C3 A9: the fold falls between its two octets.
        ReadCase{"folded inside a UTF-8 sequence", kB + "FN:Ren\xC3\r\n \xA9\r\n" + kE, {"FN=Ren\xC3\xA9"}, 1, 0},
        ReadCase{"escapes kept in the value", kB + "NOTE:a\\, b\\; c\\nd\\\\\r\n" + kE, {"NOTE=a\\, b\\; c\\nd\\\\"}, 1, 0},
        ReadCase{"LF line ends and lower-case names", "begin:vcard\nversion:3.0\nfn:x\nend:vcard\n", {"FN=x"}, 1, 0},
        ReadCase{"line with no colon", kB + "FN:x\r\nGARBAGE\r\n" + kE, {"FN=x"}, 1, 1},
        ReadCase{"missing END", kB + "FN:x\r\n", {"FN=x"}, 1, 1},
        ReadCase{"BEGIN before END", kB + "FN:x\r\n" + kB + "FN:y\r\n" + kE, {"FN=x"}, 2, 1},
        ReadCase{"line outside a card", "FN:x\r\n" + kB + "FN:y\r\n" + kE, {"FN=y"}, 1, 1},
        ReadCase{"byte-order mark", "\xEF\xBB\xBF" + kB + "FN:x\r\n" + kE, {"FN=x"}, 1, 0},
        ReadCase{"3.0 Latin-1 bytes", kB + "FN:M\xFCller\r\n" + kE, {"FN=M\xC3\xBCller"}, 1, 0},
        ReadCase{"group and parameters",
                 kB + "item1.EMAIL;type=INTERNET;type=pref:a@b.c\r\n" + kE, {"EMAIL=a@b.c"}, 1, 0},
        ReadCase{"4.0 tel uri", "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL;VALUE=uri;TYPE=\"work,voice\":tel:+1-555-0100\r\n" + kE,
                 {"TEL=tel:+1-555-0100"}, 1, 0},
        ReadCase{"2.1 quoted-printable UTF-8 with a soft break",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=\r\n=C3=BCrgen\r\n" + kE,
                 {"N=M\xC3\xBCller;J\xC3\xBCrgen"}, 1, 0},
        ReadCase{"2.1 quoted-printable Latin-1",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Ren=E9 Dupr=E9\r\n" + kE,
                 {"FN=Ren\xC3\xA9 Dupr\xC3\xA9"}, 1, 0},
        ReadCase{"2.1 bare QUOTED-PRINTABLE, line break in the value",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;QUOTED-PRINTABLE:a=0D=0Ab, c\r\n" + kE, {"NOTE=a\\nb\\, c"}, 1, 0},
        ReadCase{"2.1 folding keeps the blank",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:one\r\n two\r\n" + kE, {"NOTE=one two"}, 1, 0},
        ReadCase{"2.1 base64 over several lines, then a property",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nPHOTO;JPEG;ENCODING=BASE64:\r\n  AAAA\r\n  BBBB\r\n\r\nFN:x\r\n" + kE,
                 {"PHOTO=AAAABBBB", "FN=x"}, 1, 0},
        ReadCase{"quoted parameter holding a colon",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nADR;LABEL=\"a: b\":;;1 Main St;Town;;;\r\n" + kE,
                 {"ADR=;;1 Main St;Town;;;"}, 1, 0}));

TEST(VCardRead, ParametersOfTwoOneAreNormalised) {
  const VCardReadResult r = ReadVCards(
      "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;HOME;VOICE;CHARSET=UTF-8:555\r\nPHOTO;ENCODING=BASE64;TYPE=GIF:R0lG\r\n\r\nEND:VCARD\r\n");
  // The checks below index into the card, so the test has to stop here if the count is wrong.
  ASSERT_EQ(r.cards.size(), 1u);
  const auto& tel = r.cards[0].properties.at(0);
  // Four pieces follow from TEL;HOME;VOICE;CHARSET=UTF-8, but two parameters remain: the bare
  // words HOME and VOICE each become a TYPE, and CHARSET is dropped. HasType then matches without
  // regard to case.
  ASSERT_EQ(tel.parameters.size(), 2u);
  EXPECT_EQ(tel.parameters[0].name, "TYPE");
  EXPECT_EQ(tel.parameters[0].value, "HOME");
  EXPECT_TRUE(tel.HasType("home"));
  EXPECT_TRUE(tel.HasType("voice"));
  EXPECT_FALSE(tel.HasType("work"));
  // BASE64, the 2.1 spelling, turns into the b of 3.0, and the TYPE that was already named stays
  // as it is.
  EXPECT_EQ(ContentLine(r.cards[0].properties.at(1)), "PHOTO;ENCODING=b;TYPE=GIF:R0lG");
}

TEST(VCardRead, ACharsetOfThreeZeroIsReadAndDropped) {
  // E9 is converted to C3 A9 on reading, so a CHARSET kept on the property would describe bytes
  // that are no longer there. ENCODING=8bit stays and is written back.
  const VCardReadResult r = ReadVCards(kB + "FN;CHARSET=ISO-8859-1:Ren\xE9\r\nNOTE;ENCODING=8bit:x\r\n" + kE);
  ASSERT_EQ(r.cards.size(), 1u);
  EXPECT_EQ(ContentLine(r.cards[0].properties.at(0)), "FN:Ren\xC3\xA9");
  EXPECT_EQ(ContentLine(r.cards[0].properties.at(1)), "NOTE;ENCODING=8bit:x");
}

TEST(VCardRead, PreferenceFromPrefOrType) {
  const VCardReadResult r = ReadVCards(
      "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL:1\r\nTEL;PREF=2:2\r\nTEL;TYPE=work,pref:3\r\nTEL;PREF=x:4\r\nEND:VCARD\r\n");
  // at(0) throws if no card was read, which gtest reports as a failure, so the plain indexing
  // below is reached with a card present.
  ASSERT_EQ(r.cards.at(0).properties.size(), 4u);
  // Lower means more preferred. No mark gives 100, PREF=2 gives 2, "pref" inside the list
  // "work,pref" gives 1, and a PREF that is not a number counts as no mark.
  EXPECT_EQ(r.cards[0].properties[0].Preference(), 100);
  EXPECT_EQ(r.cards[0].properties[1].Preference(), 2);
  EXPECT_EQ(r.cards[0].properties[2].Preference(), 1);
  EXPECT_EQ(r.cards[0].properties[3].Preference(), 100);
}

TEST(VCardRead, ProblemsNameTheirLines) {
  const VCardReadResult r = ReadVCards("BEGIN:VCARD\nVERSION:3.0\nFN:x\nnonsense\n");
  ASSERT_EQ(r.problems.size(), 2u);
  // Lines are counted from 1, so BEGIN, VERSION and FN take 1 to 3. The missing END can be noticed
  // only when the input ends, which is why it comes second.
  EXPECT_EQ(r.problems[0].line, 4);
  EXPECT_EQ(r.problems[0].text, "no colon: line skipped");
  EXPECT_EQ(r.problems[1].text, "END:VCARD missing for the card begun on line 1: card kept");
}

// With a limit of 60 bytes: a longer line is skipped and its card kept; a card whose other
// lines come to more is skipped; either is named at its first line, and what follows is read.
TEST(VCardRead, LinesAndCardsOverTheLimitAreSkippedAndNamed) {
  struct Limited {
    const char* what;
    std::string input;
    std::vector<std::string> values;  // of the first card
    std::size_t cards;
    std::vector<std::string> problems;
  };
  const std::string k21 = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
  // What counts is the unfolded length: the folded NOTE has physical lines of 35 and 31 bytes but
  // joins to 65, over 60. In "a card" each NOTE is only 25 bytes, yet BEGIN, VERSION, FN and both
  // NOTEs already make 76 without line ends, so the card goes as a whole and the next one becomes
  // the first.
  const Limited cases[] = {
      {"a line", kB + "FN:Ann\r\nNOTE:" + std::string(60, 'x') + "\r\n" + kE, {"FN=Ann"}, 1,
       {"4: longer than 60 bytes: line skipped"}},
      {"a folded line", kB + "NOTE:" + std::string(30, 'x') + "\r\n " + std::string(30, 'y') + "\r\nFN:B\r\n" + kE,
       {"FN=B"}, 1, {"3: longer than 60 bytes: line skipped"}},
      {"a line outside a card", std::string(70, 'x') + "\r\n" + kB + "FN:y\r\n" + kE, {"FN=y"}, 1,
       {"1: longer than 60 bytes: line skipped"}},
      {"a base64 value running on", k21 + "PHOTO;ENCODING=BASE64:\r\n " + std::string(40, 'A') + "\r\n " +
                                        std::string(40, 'B') + "\r\n\r\nFN:x\r\n" + kE,
       {"FN=x"}, 1, {"3: longer than 60 bytes: line skipped"}},
      {"a card", kB + "FN:A\r\nNOTE:" + std::string(20, 'a') + "\r\nNOTE:" + std::string(20, 'b') + "\r\n" + kE + kB +
                     "FN:C\r\n" + kE,
       {"FN=C"}, 1, {"1: vCard longer than 60 bytes: card skipped"}},
      {"a card without its END", kB + "NOTE:" + std::string(50, 'a') + "\r\n", {}, 0,
       {"1: vCard longer than 60 bytes: card skipped"}},
  };
  for (const Limited& c : cases) {
    const VCardReadResult r = ReadVCards(c.input, RecordLimits{.longest = 60});
    EXPECT_EQ(r.cards.size(), c.cards) << c.what;
    EXPECT_EQ(Values(r), c.values) << c.what;
    // Line number and text are joined into one string, so a single comparison checks the count,
    // the order, the lines and the wording.
    std::vector<std::string> problems;
    for (const VCardProblem& p : r.problems) problems.push_back(std::to_string(p.line) + ": " + p.text);
    EXPECT_EQ(problems, c.problems) << c.what;
    // Without a limit nothing is skipped for its length.
    for (const VCardProblem& p : ReadVCards(c.input).problems)
      EXPECT_EQ(p.text.find("longer than"), std::string::npos) << c.what;
  }
}

// The reader over a stream gives the cards one at a time, with the problems met on the way.
TEST(VCardRead, AStreamGivesItsCardsOneAtATime) {
  std::istringstream in(kB + "FN:a\r\n" + kE + "junk\r\n" + kB + "FN:b\r\n");
  VCardReader reader(in);
  VCard card;
  ASSERT_TRUE(reader.Next(card));
  EXPECT_EQ(card.Find("FN")->value, "a");
  // The junk line lies after the first END, so it must not be reported until the next call moves
  // past it.
  EXPECT_TRUE(reader.problems().empty());
  ASSERT_TRUE(reader.Next(card));
  // The same `card` object is passed again, so nothing left by the first call may show through.
  EXPECT_EQ(card.Find("FN")->value, "b");
  ASSERT_EQ(reader.problems().size(), 2u);
  EXPECT_EQ(reader.problems()[0].line, 5);
  EXPECT_EQ(reader.problems()[1].text, "END:VCARD missing for the card begun on line 6: card kept");
  EXPECT_FALSE(reader.Next(card));
  // Neither the dropped junk line nor the card kept without its END adds to this count.
  EXPECT_EQ(reader.skipped(), 0);
}

TEST(VCardText, EscapeAndUnescape) {
  // CR LF and a lone LF both become \n, so a round trip turns CR LF into LF.
  EXPECT_EQ(EscapeText("a,b;c\\d\ne\r\nf"), "a\\,b\\;c\\\\d\\ne\\nf");
  // \N is accepted like \n, and a backslash at the very end, with nothing to escape, is kept.
  EXPECT_EQ(UnescapeText("a\\,b\\;c\\\\d\\ne\\Nf\\"), "a,b;c\\d\ne\nf\\");
  // The split is made at unescaped semicolons before the parts are unescaped. Four of them give
  // five parts, and the one in "Ann; Jr" survives as text.
  EXPECT_EQ(SplitComponents("Adams;Ann\\; Jr;;;"), (std::vector<std::string>{"Adams", "Ann; Jr", "", "", ""}));
  // Empty text is one empty component, not none.
  EXPECT_EQ(SplitComponents(""), (std::vector<std::string>{""}));
  EXPECT_EQ(JoinComponents({"a;b", "", "c,d"}), "a\\;b;;c\\,d");
}

TEST(VCardWrite, FoldsAtSeventyFiveOctets) {
  const std::string line(160, 'x');
  const std::string folded = FoldContentLine(line);
  // The blank that opens a continuation counts towards the 75 octets, so later lines carry 74 of
  // the text: 75 + 74 + 11 = 160. The CR LF is not counted.
  EXPECT_EQ(folded, std::string(75, 'x') + "\r\n " + std::string(74, 'x') + "\r\n " + std::string(11, 'x') + "\r\n");
  EXPECT_EQ(FoldContentLine("FN:x"), "FN:x\r\n");
  EXPECT_EQ(FoldContentLine(std::string(75, 'y')), std::string(75, 'y') + "\r\n");
}

TEST(VCardWrite, NeverFoldsInsideACharacter) {
  // 74 octets of ASCII, then "é" (2 octets) would straddle octet 75: it moves to the next line.
  const std::string line = std::string(74, 'a') + "\xC3\xA9" + "b";
  // The "b" stands in its own literal because it is a hex digit and would otherwise be read as
  // part of the \xA9 escape.
  EXPECT_EQ(FoldContentLine(line), std::string(74, 'a') + "\r\n \xC3\xA9" + "b\r\n");
  // Every piece of a long line of three-octet characters is valid on its own.
  std::string euros;
  for (int i = 0; i < 60; ++i) euros += "\xE2\x82\xAC";
  const std::string out = FoldContentLine(euros);
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find("\r\n", start);
    // This has to stop the test: npos + 2 wraps round to 1, and the loop would start over from
    // there without end.
    ASSERT_NE(end, std::string::npos);
    std::string piece = out.substr(start, end - start);
    EXPECT_LE(piece.size(), 75u);
    // The fold blank belongs to the line, not to the text, so it counts for the length check above
    // but is removed before counting characters.
    if (start > 0) piece.erase(0, 1);
    // The text is made solely of three-octet characters, so a multiple of three means that no cut
    // fell inside one. The 180 octets can split as 75, 72 and 33, since 74 would leave a character
    // broken.
    EXPECT_EQ(piece.size() % 3, 0u) << piece.size();
    start = end + 2;
  }
  // Reading it back gives the line.
  const auto r = ReadVCards(kB + FoldContentLine("NOTE:" + euros) + kE);
  ASSERT_EQ(r.cards.size(), 1u);
  // The "NOTE:" in front shifts the cuts: at most 23 characters, 74 octets in all, fit on the
  // first line.
  EXPECT_EQ(r.cards[0].properties.at(0).value, euros);
}

TEST(VCardWrite, WholeCardBytes) {
  VCard card;
  // The braces give group, name, parameters and value, in that order.
  card.properties.push_back({"", "FN", {}, "Ann Adams"});
  card.properties.push_back({"item1", "EMAIL", {{"TYPE", "INTERNET"}}, "ann@example.com"});
  card.properties.push_back({"", "X-A", {{"LABEL", "a:b"}}, "v"});
  // No version is set on the card, yet VERSION:3.0 is written. The LABEL value is quoted because
  // its colon would otherwise end the parameters and start the value.
  EXPECT_EQ(WriteVCard(card),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Adams\r\nitem1.EMAIL;TYPE=INTERNET:ann@example.com\r\n"
            "X-A;LABEL=\"a:b\":v\r\nEND:VCARD\r\n");
  // And back.
  const auto r = ReadVCards(WriteVCard(card));
  ASSERT_EQ(r.cards.size(), 1u);
  EXPECT_EQ(r.cards[0].version, "3.0");
  // Three and not more: BEGIN, VERSION and END are not kept as properties, and the version is
  // found in `version`.
  ASSERT_EQ(r.cards[0].properties.size(), 3u);
  EXPECT_EQ(ContentLine(r.cards[0].properties[1]), "item1.EMAIL;TYPE=INTERNET:ann@example.com");
  EXPECT_EQ(ContentLine(r.cards[0].properties[2]), "X-A;LABEL=\"a:b\":v");
}

TEST(VCardRead, AnyBytesAreSafe) {
  // Cut a rich file at every length, and flip bytes: the reader never fails.
  const std::string rich =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:A=C3=\r\n=A9;B\r\n"
      "PHOTO;BASE64:\r\n AAA\r\n\r\nTEL;PREF:1\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nADR;X=\"q:\";:\\\r\n";
  // The bound is inclusive, so the last round reads the whole text uncut, and the check on
  // `flipped` keeps that round from writing past the end.
  for (std::size_t n = 0; n <= rich.size(); ++n) {
    (void)ReadVCards(rich.substr(0, n));
    std::string flipped = rich;
    // Every byte of the text is ASCII and 0xA5 has its top bit set, so the changed byte always
    // falls outside ASCII. Each colon, line end, quote and "=" is thus destroyed once in turn.
    if (n < flipped.size()) flipped[n] = static_cast<char>(flipped[n] ^ 0xA5);
    (void)ReadVCards(flipped);
  }
  // No result is compared; reaching this line without a crash or an exception is the whole test.
  SUCCEED();
}

}  // namespace
}  // namespace qb
