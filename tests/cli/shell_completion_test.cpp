// The completion scripts in the shells themselves: bash (with and without bash-completion) and
// zsh offer what the command table holds, the commands, every command's options, the values of
// every option with a fixed set, files and folders where a FILE or a DIR goes.
#include "cli/shell_completion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace qb::cli {
namespace {

namespace fs = std::filesystem;
using Offers = std::set<std::string>;

std::string ShellWord(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs `command` (a shell command line ending in the LINE arguments) and reads what the driver
// printed for each line: the words offered, without the slash zsh adds to a folder.
std::map<std::string, Offers> Offered(const std::string& command) {
  std::map<std::string, Offers> offers;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return offers;
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  std::string line;
  Offers* current = nullptr;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.starts_with("@@ ")) {
      current = &offers[word.substr(3)];
    } else if (word == "@@end") {
      current = nullptr;
    } else if (current != nullptr && !word.empty()) {
      if (word.size() > 1 && word.back() == '/') word.pop_back();
      current->insert(word);
    }
  }
  return offers;
}

std::string Lines(const std::vector<std::pair<std::string, Offers>>& cases) {
  std::string args;
  for (const auto& c : cases) args += " " + ShellWord(c.first);
  return args;
}

// Every case: a command line and what must be offered at its end, from the command table.
std::vector<std::pair<std::string, Offers>> Cases() {
  std::vector<std::pair<std::string, Offers>> cases;
  Offers commands, program;
  for (const Command* c : AllCommands()) commands.insert(std::string(c->name));
  for (const Option& o : ProgramOptions()) program.insert(std::string(o.name));
  cases.push_back({"quillonderbrook ", commands});
  cases.push_back({"quillonderbrook -", program});
  cases.push_back({"quillonderbrook --dir sub ex", {"export"}});
  cases.push_back({"quillonderbrook --dir=sub im", {"import"}});
  cases.push_back({"quillonderbrook --dir ", {"sub"}});
  cases.push_back({"quillonderbrook --completion ", {"bash", "zsh"}});
  for (const Command* c : AllCommands()) {
    Offers options{"--help"};
    for (const Option& o : c->options) options.insert(std::string(o.name));
    cases.push_back({"quillonderbrook " + std::string(c->name) + " -", options});
    for (const Option& o : c->options) {
      if (o.values == nullptr) continue;
      Offers values;
      for (std::string_view v : o.values()) values.insert(std::string(v));
      cases.push_back({"quillonderbrook " + std::string(c->name) + " " + std::string(o.name) + " ", values});
      cases.push_back({"quillonderbrook " + std::string(c->name) + " " + std::string(o.name) + "=", values});
    }
  }
  cases.push_back({"quillonderbrook print ", {"labels", "envelopes", "report"}});
  cases.push_back({"quillonderbrook print labels --order c", {"city", "code", "company"}});
  cases.push_back({"quillonderbrook export --format vcard --tagged --vdir ", {"sub"}});
  cases.push_back({"quillonderbrook export --output ", {"people.csv", "sub"}});
  cases.push_back({"quillonderbrook import --format csv ", {"people.csv", "sub"}});
  cases.push_back({"quillonderbrook print report --title ", {}});  // a TEXT: nothing to offer
  return cases;
}

class ShellCompletion : public testing::Test {
 protected:
  void SetUp() override {
    // The shells run in work/, which holds only what file and folder completion should offer.
    fs::create_directories("work/sub");
    clitest::WriteFile("work/people.csv", "Last Name\n");
    clitest::WriteFile("quillonderbrook", *CompletionScript("bash"));
    clitest::WriteFile("_quillonderbrook", *CompletionScript("zsh"));
  }
  void Expect(const std::string& shell, const std::map<std::string, Offers>& offered) {
    for (const auto& [line, wanted] : Cases()) {
      const auto it = offered.find(line);
      ASSERT_NE(it, offered.end()) << shell << ": nothing for '" << line << "'";
      EXPECT_EQ(it->second, wanted) << shell << ": '" << line << "'";
    }
  }
  TempDir dir_;
};

TEST_F(ShellCompletion, BashOffersWhatTheTableHolds) {
  for (const char* with : {"with", "without"}) {
    if (std::string(with) == "with" && !fs::exists("/usr/share/bash-completion/bash_completion")) continue;
    Expect(std::string("bash ") + with + " bash-completion",
           Offered("cd work && bash --norc --noprofile " QB_SOURCE_DIR "/tests/cli/complete.bash ../quillonderbrook " +
                   std::string(with) +
               Lines(Cases())));
  }
}

TEST_F(ShellCompletion, ZshOffersWhatTheTableHolds) {
  if (std::system("zsh -fc true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no zsh";
  Expect("zsh", Offered("cd work && zsh -f " QB_SOURCE_DIR "/tests/cli/complete.zsh " + ShellWord(dir_.path().string()) +
                    Lines(Cases())));
}

TEST(CompletionScript, TheProgramPrintsItForEachShellAndRefusesOthers) {
  TempDir dir;
  for (std::string_view shell : CompletionShells()) {
    const clitest::ProgramResult r = clitest::RunProgram({"--completion", std::string(shell)}, dir.path());
    EXPECT_EQ(r.code, 0) << shell;
    EXPECT_EQ(r.out, *CompletionScript(shell)) << shell;
    EXPECT_EQ(clitest::RunProgram({"--completion=" + std::string(shell)}, dir.path()).out, r.out);
  }
  const clitest::ProgramResult r = clitest::RunProgram({"--completion", "fish"}, dir.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "quillonderbrook: option --completion takes bash or zsh, not fish");
  EXPECT_EQ(clitest::RunProgram({"--completion"}, dir.path()).code, 2);
  EXPECT_FALSE(CompletionScript("fish"));
}

}  // namespace
}  // namespace qb::cli
