#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qb {
namespace {

TEST(EscapeControls, ControlCodesAndBrokenUtf8ShowAsEscapesAndTextStays) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"", ""},
      {"plain text, with \\ and \"quotes\"", "plain text, with \\ and \"quotes\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x87", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x87"},  // UTF-8 stays
      {std::string("\x7f" "ELF\x02\x01\x01\x00\x03", 9), "\\x7fELF\\x02\\x01\\x01\\x00\\x03"},
      {"a\tb\r\nc\x1b[2J", "a\\x09b\\x0d\\x0ac\\x1b[2J"},
      {"\xc2\x9b" "31m \xc2\x85 \xc2\xa0", "\\xc2\\x9b31m \\xc2\\x85 \xc2\xa0"},  // C1 controls; U+00A0 stays
      {"M\xfcller \xc3", "M\\xfcller \\xc3"},                                    // Latin-1, a cut sequence
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                                       // a surrogate is no UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.shown;
}

// Text given in two pieces cut at every place, and in pieces of one byte, is judged as IsUtf8
// judges it whole.
TEST(Utf8Check, PiecesCutAnywhereAreJudgedAsTheWhole) {
  const std::string texts[] = {"",
                               "plain",
                               "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x87 end",
                               "M\xfcller",
                               "cut \xe2\x82",
                               "\xc0\xaf overlong",
                               "\xed\xa0\x80 surrogate",
                               "\xf4\x90\x80\x80 past U+10FFFF",
                               "\xe2\x82\xe2\x82\xac broken then whole"};
  for (const std::string& text : texts) {
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      Utf8Check check;
      check.Add(text.substr(0, cut));
      check.Add(text.substr(cut));
      EXPECT_EQ(check.Valid(), IsUtf8(text)) << text << " cut at " << cut;
    }
    Utf8Check bytes;
    for (char c : text) bytes.Add(std::string_view(&c, 1));
    EXPECT_EQ(bytes.Valid(), IsUtf8(text)) << text;
  }
}

}  // namespace
}  // namespace qb
