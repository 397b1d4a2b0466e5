// The bytes tmux really sends for each key of the KeyCode table, read by a pane in raw mode,
// give the right code through the key decoder and the screen kit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_session.h"
#include "platform/program_end.h"
#include "screen/headless_terminal.h"
#include "screen/key_decoder.h"
#include "screen/screen_kit.h"
#include "support/key_codes.h"

namespace qb {
namespace {

using test::Code;
using test::KeyCodes;

std::string Hex(const std::string& s) {
  std::string out;
  // As unsigned char, a byte such as 0xE2 prints as e2 and is not sign-extended to ffffffe2.
  for (unsigned char c : s) {
    char h[4];
    std::snprintf(h, sizeof h, "%02x ", c);
    out += h;
  }
  return out;
}

// The file once it has stopped growing: all the bytes of one key.
std::string Settled(TmuxSession& s, const std::string& name) {
  std::string all = s.File(name).value_or("");
  // One key can reach the file in several writes, so two reads 30 ms apart must agree. There is no
  // time limit: a file that keeps growing keeps the loop running.
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::string again = s.File(name).value_or("");
    if (again == all) return all;
    all = again;
  }
}

TEST(TmuxKeys, EveryKeyOfTheTableDecodes) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  // Raw mode hands Ctrl+C, Ctrl+Q and Ctrl+S to cat as bytes 3, 17 and 19 instead of acting on
  // them, and no Enter is needed before cat gets a key.
  TmuxSession s("stty raw -echo\nexec cat > keys.bin");
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("keys.bin").has_value(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // stty has run

  struct Case {
    std::string key;
    Code expected;
  };
  std::vector<Case> cases;
  // F10, at i = 9, expects 196 alone, 221 with Shift, 231 with Ctrl and 241 with Alt. F11 and F12
  // do not continue these runs and are listed below.
  for (int i = 0; i < 10; ++i) {
    std::string f = "F" + std::to_string(i + 1);
    cases.push_back({f, {187 + i, true}});
    cases.push_back({"S-" + f, {212 + i, true}});
    cases.push_back({"C-" + f, {222 + i, true}});
    cases.push_back({"M-" + f, {232 + i, true}});
  }
  const std::vector<Case> more = {
      {"C-Left", {243, true}}, {"C-Right", {244, true}}, {"C-End", {245, true}},  {"C-NPage", {246, true}},
      {"C-Home", {247, true}}, {"BTab", {143, true}},    {"Home", {199, true}},   {"Up", {200, true}},
      {"PPage", {201, true}},  {"Left", {203, true}},    {"Right", {205, true}},  {"End", {207, true}},
      {"Down", {208, true}},   {"NPage", {209, true}},   {"IC", {210, true}},     {"DC", {211, true}},
      {"F11", {139, true}},    {"F12", {140, true}},     {"Escape", {27, false}}, {"Enter", {13, false}},
      {"Tab", {9, false}},     {"BSpace", {8, false}},   {"C-s", {19, false}},    {"C-q", {17, false}},
      {"C-a", {1, false}},     {"C-c", {3, false}},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  // Codes follow a letter's place in its keyboard row: M-e, third in the first row, is 144 + 2 =
  // 146.
  const struct {
    const char* letters;
    int first;
  } rows[] = {{"qwertyuiop", 144}, {"asdfghjkl", 158}, {"zxcvbnm", 172}};
  for (const auto& row : rows)
    for (int i = 0; row.letters[i]; ++i) cases.push_back({std::string("M-") + row.letters[i], {row.first + i, true}});

  // The file only grows, so this offset parts the bytes of one key from those before it.
  std::size_t seen = 0;
  for (const Case& c : cases) {
    s.Keys({c.key});
    ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("keys.bin").value_or("").size() > seen; }, 5000))
        << c.key << " sent nothing";
    std::string all = Settled(s, "keys.bin");
    std::string bytes = all.substr(seen);
    seen = all.size();
    // The whole list is compared, so a stray extra code fails too. A mismatch still lets the next
    // key run.
    EXPECT_EQ(KeyCodes(bytes), std::vector<Code>{c.expected}) << c.key << ": " << Hex(bytes);
  }
}

}  // namespace
}  // namespace qb
