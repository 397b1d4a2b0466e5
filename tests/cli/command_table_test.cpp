// The command table against what is said about it: --help and 'COMMAND --help' are made from
// it; the README's command list and the manual page are written by hand and must agree with
// it: every usage form as the table gives it, and every option of every command.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_table.h"
#include "support/run_program.h"

namespace qb::clitest {
namespace {

using cli::AllCommands;
using cli::Command;
using cli::Option;
using cli::UsageLines;

// True when `text` holds `name` not followed by a letter, digit or dash (so that --report is
// not found in --report-all).
bool HoldsOption(std::string_view text, std::string_view name) {
  // The search steps on by one after each hit that is part of a longer word, so a later whole one
  // still counts. Looking for --report in "--report-all --report", the hit at 0 ends before a dash
  // and is refused; the hit at 13 ends with the text and is taken.
  for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    // Position 0 is tested first because there is no character before it to look at.
    const bool whole_before = at == 0 || text[at - 1] != '-';
    // The end is tested before text[end] is read. The cast matters because isalnum is undefined
    // for a negative char, which a UTF-8 byte can be. An = or a blank after the name ends it.
    const bool whole_after = end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
    if (whole_before && whole_after) return true;
  }
  return false;
}

// Runs of blanks become one and those at either end go: "  a   b " gives "a b". Tabs and newlines
// stay as they are. Forms and tags pass through here before they are compared, so spacing alone
// makes no difference.
std::string Squeezed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// ---- The manual page, read as far as the checks need ----

// The text of roff escapes: \- \fB \fI \fR \fP \(dq \(aq \(-> \& and "\ ".
std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept as a character.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    // From here i stands on the character after the backslash. Each branch leaves i on the last
    // character it used up, and the loop's own step moves past it.
    const char next = text[++i];
    if (next == '-' || next == ' ') {
      out += next;
    } else if (next == 'f' && i + 1 < text.size()) {
      ++i;  // a font change
    } else if (next == '(' && i + 2 < text.size()) {
      const std::string_view name = text.substr(i + 1, 2);
      // A two-letter name not listed here turns into a question mark instead of vanishing.
      out += name == "dq" ? "\"" : name == "aq" ? "'" : name == "->" ? "->" : "?";
      i += 2;
    } else if (next == 'e') {
      out += '\\';
    } else if (next != '&') {
      out += next;
    }
  }
  return out;
}

// One line of the page as text: a font macro's arguments joined (.B and .I with blanks, the
// alternating ones .BR .RB .BI .IB .IR .RI without), other lines as they are.
std::string LineText(std::string_view line) {
  if (!line.starts_with('.')) return Unescaped(line);
  const std::size_t space = line.find(' ');
  // With no blank in the line the count is larger than what is left, and substr cuts it to the end
  // of the line.
  const std::string_view macro = line.substr(1, space == std::string_view::npos ? line.size() : space - 1);
  const bool font = macro == "B" || macro == "I";
  const bool alternating = macro.size() == 2 && std::string_view("BIR").find(macro[0]) != std::string_view::npos &&
                           std::string_view("BIR").find(macro[1]) != std::string_view::npos;
  if ((!font && !alternating) || space == std::string_view::npos) return "";
  std::vector<std::string> arguments;
  std::string_view rest = line.substr(space + 1);
  while (!rest.empty()) {
    if (rest.front() == ' ') {
      rest.remove_prefix(1);
      continue;
    }
    std::string argument;
    if (rest.front() == '"') {
      // Inside quotes a doubled quote stands for one: "a ""b""" gives a "b". A blank there belongs
      // to the argument, which is how .BI keeps the gap between an option and its value.
      std::size_t i = 1;
      for (; i < rest.size(); ++i) {
        if (rest[i] != '"') {
          argument += rest[i];
        } else if (i + 1 < rest.size() && rest[i + 1] == '"') {
          argument += '"';
          ++i;
        } else {
          break;
        }
      }
      // i + 1 takes the closing quote along. Without a closing quote i equals the size, and min
      // keeps remove_prefix within the view.
      rest.remove_prefix(std::min(rest.size(), i + 1));
    } else {
      const std::size_t end = std::min(rest.find(' '), rest.size());
      argument = rest.substr(0, end);
      rest.remove_prefix(end);
    }
    // Escapes are resolved after the split, so a \(dq within an argument is text and cannot end
    // it.
    arguments.push_back(Unescaped(argument));
  }
  std::string text;
  for (const std::string& a : arguments) text += (font && !text.empty() ? " " : "") + a;
  return text;
}

// Since text begins with the tag's own words, an option named only in the tag is found by a search
// of text too.
struct ManItem {
  std::string section;  // the .SH heading
  std::string tag;      // the line after .TP, as text
  std::string text;     // the tag and the paragraph under it, as text
};

// Every tagged paragraph (.TP) of the page.
std::vector<ManItem> ManItems(const std::string& page) {
  std::vector<ManItem> items;
  std::string section;
  // in_item holds from a .TP until the next .SH, .SS or .PP; tag_next holds only for the first
  // line after the .TP. Lines outside an item are dropped.
  bool in_item = false, tag_next = false;
  std::size_t start = 0;
  while (start < page.size()) {
    std::size_t end = page.find('\n', start);
    if (end == std::string::npos) end = page.size();
    // The view points into page and serves for this round only; the items hold strings of their
    // own, so they may outlive the page.
    const std::string_view line(page.data() + start, end - start);
    // start moves on before the branches, so none of them can stall the loop. After a last line
    // without a newline it is one past the size, which ends the loop.
    start = end + 1;
    if (line.starts_with(".SH ")) {
      section = Unescaped(line.substr(4));
      in_item = false;
    } else if (line == ".TP") {
      items.push_back({section, "", ""});
      in_item = tag_next = true;
    } else if (line == ".PP" || line.starts_with(".SS")) {
      in_item = false;
    } else if (in_item) {
      const std::string text = LineText(line);
      if (tag_next) items.back().tag = Squeezed(text);
      tag_next = false;
      // The blank keeps the last word of one line apart from the first of the next; HoldsOption
      // would otherwise see an option run on into other letters.
      items.back().text += text + " ";
    }
  }
  return items;
}

// For a text without a blank, find gives npos and the whole text is the word.
std::string FirstWord(std::string_view text) { return std::string(text.substr(0, text.find(' '))); }

// ---- The README's command list ----

// The lines of the README's section "Command line".
std::vector<std::string> ReadmeCommandLines() {
  const std::string readme = ReadFile(QB_SOURCE_DIR "/README.md");
  // The newline in front ties the heading to the start of a line.
  const std::size_t from = readme.find("\n## Command line\n");
  EXPECT_NE(from, std::string::npos) << "README.md has no section 'Command line'";
  // EXPECT records the failure and goes on, and ASSERT cannot be used in a function that returns a
  // value, so the return is written out.
  if (from == std::string::npos) return {};
  // Starting one past from keeps the section's own heading from being taken for the next one. A
  // ### heading does not end the section, as its third character is no blank.
  const std::size_t to = readme.find("\n## ", from + 1);
  const std::string section = readme.substr(from, to == std::string::npos ? std::string::npos : to - from);
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < section.size();) {
    std::size_t e = section.find('\n', p);
    if (e == std::string::npos) e = section.size();
    lines.push_back(section.substr(p, e - p));
    p = e + 1;
  }
  return lines;
}

// What follows the prefix on a line is compared with a usage form character by character, so the
// four leading blanks and the closing one count.
constexpr std::string_view kReadmePrefix = "    quillonderbrook [--dir DIR] ";

// ---- The checks ----

TEST(CommandTable, EveryOptionIsInAUsageFormAndEveryOptionInAFormIsInTheTable) {
  for (const Command* c : AllCommands()) {
    const std::vector<std::string> forms = UsageLines(*c);
    ASSERT_FALSE(forms.empty()) << c->name;
    std::string all;
    for (const std::string& form : forms) {
      EXPECT_EQ(FirstWord(form), c->name) << form;
      // The newline keeps the last option of one form from joining the first word of the next.
      all += form + "\n";
    }
    for (const Option& o : c->options) {
      EXPECT_TRUE(o.name.starts_with("--")) << c->name << " " << o.name;
      EXPECT_FALSE(o.help.empty()) << c->name << " " << o.name;
      EXPECT_TRUE(HoldsOption(all, o.name)) << c->name << " does not show " << o.name << " in\n" << all;
      // The lookup must come back to this very entry. With two entries of one name it could give
      // only one of them, and the other would fail here.
      EXPECT_EQ(c->FindOption(o.name), &o) << c->name << " has " << o.name << " twice";
      if (!o.formats.empty()) {
        const Option* format = c->FindOption("--format");
        ASSERT_NE(format, nullptr) << c->name;
        // The bars at both ends make the match one of whole choices. An option's formats are
        // sought as one run: "a|c" is not found in "|a|b|c|", so they must stand side by side and
        // in the same order as in --format.
        const std::string choices = "|" + format->Shown() + "|";
        EXPECT_NE(choices.find("|" + std::string(o.formats) + "|"), std::string::npos) << o.name;
      }
    }
    // The other direction: each name beginning with two dashes is cut out of the forms and looked
    // up in the table.
    for (std::size_t at = all.find("--"); at != std::string::npos; at = all.find("--", at + 2)) {
      std::size_t end = at + 2;
      while (end < all.size() && (std::islower(static_cast<unsigned char>(all[end])) || all[end] == '-')) ++end;
      EXPECT_NE(c->FindOption(all.substr(at, end - at)), nullptr) << c->name << ": " << all.substr(at, end - at);
      // The loop adds 2 again, so the next search begins right after this name.
      at = end - 2;
    }
  }
}

TEST(CommandTable, HelpShowsEveryFormAndEachCommandsHelpEveryOptionWithItsHelp) {
  const std::string help = cli::HelpText();
  for (const Command* c : AllCommands()) {
    // The newlines on both sides ask for a line of its own, not a form found within a longer one.
    for (const std::string& form : UsageLines(*c)) EXPECT_NE(help.find("\n  " + form + "\n"), std::string::npos) << form;
    EXPECT_NE(help.find("      " + std::string(c->summary) + "\n"), std::string::npos) << c->name;
    const std::string own = cli::CommandHelp(*c);
    EXPECT_TRUE(own.starts_with(cli::CommandUsage(*c))) << own;
    for (const Option& o : c->options) {
      const std::string shown = std::string(o.name) + (o.takes_value() ? " " + o.Shown() : "");
      // The blank after the name and its value keeps a longer option with the same beginning from
      // matching.
      const std::size_t line = own.find("\n  " + shown + " ");
      ASSERT_NE(line, std::string::npos) << c->name << " --help lacks " << shown << "\n" << own;
      // Only the option's own line is kept, so its help has to stand there unwrapped.
      const std::string rest = own.substr(line + 1, own.find('\n', line + 1) - line - 1);
      EXPECT_NE(rest.find(o.help), std::string::npos) << rest;
    }
  }
  // And the program prints it.
  const ProgramResult r = RunProgram({"export", "--help"}, ".");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, cli::CommandHelp(*cli::FindCommand("export")));
}

TEST(CommandTable, TheReadmeListsEveryUsageFormAsTheTableGivesIt) {
  const std::vector<std::string> lines = ReadmeCommandLines();
  std::vector<std::string> forms;
  for (const Command* c : AllCommands())
    for (const std::string& form : UsageLines(*c)) forms.push_back(form);
  for (const std::string& form : forms)
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(kReadmePrefix) + form), lines.end())
        << "README.md, Command line, lacks\n" << kReadmePrefix << form;
  // And lists no form the table does not have.
  for (const std::string& line : lines) {
    // Passes over other lines of the section, a bare prefix, and lines where a further blank
    // follows the prefix in place of a command.
    if (!line.starts_with(kReadmePrefix) || line.size() == kReadmePrefix.size() || line[kReadmePrefix.size()] == ' ')
      continue;
    const std::string form = line.substr(kReadmePrefix.size());
    EXPECT_NE(std::find(forms.begin(), forms.end(), form), forms.end()) << "README.md lists a form not in the table:\n"
                                                                         << line;
  }
}

TEST(CommandTable, TheManualPageTellsEveryUsageFormAndEveryOption) {
  const std::vector<ManItem> items = ManItems(ReadFile(QB_SOURCE_DIR "/docs/quillonderbrook.1"));
  std::vector<std::string> forms;
  for (const Command* c : AllCommands()) {
    for (const std::string& form : UsageLines(*c)) {
      forms.push_back(Squeezed(form));
      const bool told = std::any_of(items.begin(), items.end(), [&](const ManItem& item) {
        return item.section == "COMMANDS" && item.tag == Squeezed(form);
      });
      EXPECT_TRUE(told) << "the manual page's COMMANDS lack the form\n" << form;
    }
    // The section is not asked for here, so an option may be told under any tag that begins with
    // the command's name, not just beside its usage form.
    std::string about;  // every paragraph tagged with the command
    for (const ManItem& item : items)
      if (FirstWord(item.tag) == c->name) about += item.text + "\n";
    for (const Option& o : c->options)
      EXPECT_TRUE(HoldsOption(about, o.name)) << "the manual page does not tell " << c->name << " " << o.name;
  }
  for (const Option& o : cli::ProgramOptions()) {
    const bool told = std::any_of(items.begin(), items.end(), [&](const ManItem& item) {
      return item.section == "OPTIONS" && HoldsOption(item.tag, o.name);
    });
    EXPECT_TRUE(told) << "the manual page's OPTIONS lack " << o.name;
    EXPECT_NE(cli::HelpText().find(o.name), std::string::npos) << o.name;
  }
  // The other direction: a tag under COMMANDS that is no usage form fails, as one left behind by a
  // renamed command would.
  for (const ManItem& item : items) {
    if (item.section != "COMMANDS") continue;
    EXPECT_NE(std::find(forms.begin(), forms.end(), item.tag), forms.end())
        << "the manual page's COMMANDS tell a form not in the table:\n" << item.tag;
  }
}

}  // namespace
}  // namespace qb::clitest
