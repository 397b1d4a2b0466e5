/*
 * Keeps one constant table of command pointers, filled by including the same list twice under two
 * meanings of its macro, and makes the help texts from the entries. A lookup walks the table from
 * the front and gives a null pointer when no name fits. Usage text is built in layers: a command's
 * usage string is cut into forms, each option in a form is followed by its value, the program
 * prefix is added, and the full help appends the summary and an aligned option list.
 */
#include "cli/command_table.h"

#include <algorithm>
#include <array>

#include "cli/shell_completion.h"

namespace qb::cli {

// A const at namespace scope is local to its file unless declared extern, so both this declaration
// and the definition in the command's own file need the keyword for the linker to join them.
#define QB_COMMAND(variable) extern const Command variable;
#include "cli/command_list.h"
#undef QB_COMMAND

namespace {

#define QB_COMMAND(variable) &variable,
// The closing nullptr keeps the array valid even with an empty list; AllCommands leaves it out by
// taking one off the size.
const Command* const kTable[] = {
#include "cli/command_list.h"
    nullptr};
#undef QB_COMMAND

constexpr std::string_view kProgram = "quillonderbrook";

std::vector<std::string_view> Shells() {
  const std::span<const std::string_view> shells = CompletionShells();
  return {shells.begin(), shells.end()};
}

constexpr Option kProgramOptions[] = {
    {"--dir", "DIR",
     "the folder that holds the card file (default: the current folder, or the data folder when it holds no "
     "card.dat)"},
    {"--help", "", "the usage, then exit"},
    {"-h", "", "the usage, then exit"},
    {"--version", "", "the version, then exit"},
    {"--completion", "", "the shell's completion script, made from the commands, then exit", &Shells},
};

bool NameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// `form` with each option of the command it names followed by its value.
std::string Expanded(const Command& command, std::string_view form) {
  std::string line;
  for (std::size_t i = 0; i < form.size();) {
    // Two hyphens start an option only when no name character stands before them, so the "--b" in
    // "a--b" is copied as plain text.
    if (form.substr(i, 2) != "--" || (i > 0 && NameCharacter(form[i - 1]))) {
      line += form[i++];
      continue;
    }
    std::size_t end = i + 2;
    while (end < form.size() && NameCharacter(form[end])) ++end;
    const std::string_view name = form.substr(i, end - i);
    line += name;
    // "[--set]" becomes "[--set FIELD=VALUE]" for edit; a name the command has no option for stays
    // bare.
    if (const Option* option = command.FindOption(name); option && option->takes_value())
      line += " " + option->Shown();
    i = end;
  }
  return line;
}

}  // namespace

std::string Option::Shown() const {
  // A fixed argument name wins over the value list. Values "bash" and "zsh" give "bash|zsh".
  if (!argument.empty() || values == nullptr) return std::string(argument);
  std::string shown;
  for (std::string_view v : values()) shown += (shown.empty() ? "" : "|") + std::string(v);
  return shown;
}

bool Option::GoesWith(std::string_view format) const {
  if (formats.empty()) return true;
  for (std::string_view rest = formats; !rest.empty();) {
    const std::string_view word = rest.substr(0, rest.find('|'));
    if (word == format) return true;
    // The last word has no bar after it, so the step is capped: "csv|dos" drops 4 characters, then
    // 3 and not 4.
    rest.remove_prefix(std::min(rest.size(), word.size() + 1));
  }
  return false;
}

const Option* Command::FindOption(std::string_view option) const {
  for (const Option& o : options)
    if (o.name == option) return &o;
  return nullptr;
}

std::span<const Command* const> AllCommands() { return {kTable, std::size(kTable) - 1}; }

const Command* FindCommand(std::string_view name) {
  for (const Command* c : AllCommands())
    if (c->name == name) return c;
  return nullptr;
}

std::span<const Option> ProgramOptions() { return kProgramOptions; }

std::vector<std::string> UsageLines(const Command& command) {
  std::vector<std::string> lines;
  std::string_view rest = command.usage;
  while (!rest.empty()) {
    std::string_view form = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), form.size() + 1));
    while (!form.empty() && form.front() == ' ') form.remove_prefix(1);
    if (!form.empty()) lines.push_back(Expanded(command, form));
  }
  return lines;
}

std::string CommandUsage(const Command& command) {
  std::string text;
  for (const std::string& line : UsageLines(command))
    text += std::string(text.empty() ? "usage: " : "       ") + std::string(kProgram) + " [--dir DIR] " + line + "\n";
  return text;
}

std::string CommandHelp(const Command& command) {
  std::string text = CommandUsage(command) + "  " + std::string(command.summary) + "\n";
  if (command.options.empty()) return text;
  std::vector<std::string> shown;
  std::size_t width = 0;
  for (const Option& o : command.options) {
    shown.push_back(std::string(o.name) + (o.takes_value() ? " " + o.Shown() : ""));
    width = std::max(width, shown.back().size());
  }
  text += "\nOptions:\n";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Option& o = command.options[i];
    text += "  " + shown[i] + std::string(width - shown[i].size() + 2, ' ') + std::string(o.help);
    if (!o.formats.empty()) text += " (with --format " + std::string(o.formats) + ")";
    text += "\n";
  }
  return text;
}

}  // namespace qb::cli
