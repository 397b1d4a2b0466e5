/*
 * Turns the program's command table into a completion script for bash or zsh. The table is first
 * reduced to plain words: option names, what may follow each option, the words a command's forms
 * begin with, and whether its operands are files. Each script writer then renders these words in
 * its shell's own syntax, as case branches for bash or _arguments specs for zsh, and sets them
 * into a fixed script text. The words are gathered anew for each script, so nothing is kept
 * between calls.
 */
#include "cli/shell_completion.h"

#include <algorithm>
#include <vector>

#include "cli/command.h"
#include "cli/command_table.h"

namespace qb::cli {

namespace {

// Each name here needs its own test in CompletionScript, which does not read this list; a name
// without one would be offered but yield nullopt.
constexpr std::string_view kShells[] = {"bash", "zsh"};

// What may follow an option.
enum class Value { None, Text, Choices, Files, Folders };

// Filled by position in WordsOf and Commands, so the order of the fields matters.
struct OptionWords {
  std::string name, help, argument;
  Value value = Value::None;
  std::vector<std::string> choices;
  bool alone = false;  // --help and the like: nothing else goes with it
};

struct CommandWords {
  std::string name, summary;
  std::vector<OptionWords> options;
  std::vector<std::string> forms;  // the words forms begin with: "labels", "envelopes", ...
  bool files = false;              // an operand is a FILE
};

OptionWords WordsOf(const Option& o) {
  OptionWords w{std::string(o.name), std::string(o.help), std::string(o.argument)};
  if (o.values != nullptr) {
    w.value = Value::Choices;
    for (std::string_view v : o.values()) w.choices.emplace_back(v);
  } else if (o.argument.find("DIR") != std::string_view::npos) {
    w.value = Value::Folders;
  } else if (o.argument.find("FILE") != std::string_view::npos) {
    w.value = Value::Files;
  } else if (!o.argument.empty()) {
    w.value = Value::Text;
  }
  return w;
}

std::vector<std::string> Tokens(std::string_view line) {
  std::vector<std::string> tokens;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(" \n");
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    // The last word has no blank after it, so the search gives npos; the minimum turns that into
    // the rest's length, since remove_prefix must not go past the end.
    const std::size_t end = std::min(line.find_first_of(" \n"), line.size());
    tokens.emplace_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  return tokens;
}

// Tells a literal form such as "labels" from "--list-templates", "[TEXT]" or "FILE", which hold
// other characters than a to z.
bool Word(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::vector<OptionWords> ProgramWords() {
  std::vector<OptionWords> words;
  for (const Option& o : ProgramOptions()) {
    words.push_back(WordsOf(o));
    // The options marked here make zsh stop offering anything else once they are given; --dir goes
    // along with a command, so it is left out.
    words.back().alone = o.name != "--dir";
  }
  return words;
}

std::vector<CommandWords> Commands() {
  std::vector<CommandWords> commands;
  for (const Command* c : AllCommands()) {
    CommandWords w{std::string(c->name), std::string(c->summary)};
    for (const Option& o : c->options) w.options.push_back(WordsOf(o));
    w.options.push_back({"--help", "this command's usage and options, then exit", "", Value::None, {}, true});
    for (const std::string& form : UsageLines(*c)) {
      const std::vector<std::string> tokens = Tokens(form);
      // The first token is the command's own name, the second may name a form. "print labels
      // --template" gives labels, while "print --list-templates [TEXT]" gives nothing; a form met
      // in several lines is kept once.
      if (tokens.size() > 1 && Word(tokens[1]) && std::find(w.forms.begin(), w.forms.end(), tokens[1]) == w.forms.end())
        w.forms.push_back(tokens[1]);
    }
    // Only tokens that begin with - or [- are passed over. A FILE standing as its own word after
    // an option would count as an operand, so usage texts name options without their arguments, as
    // print's does.
    for (const std::string& token : Tokens(c->usage))
      if (!token.starts_with("-") && !token.starts_with("[-") && token.find("FILE") != std::string::npos) w.files = true;
    commands.push_back(std::move(w));
  }
  return commands;
}

// Both shells split the result at blanks again, so a word that itself holds a blank would come out
// as two.
std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// A shell word in single quotes.
std::string Quoted(std::string_view s) {
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: don't becomes 'don'\''t'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// ---- bash

std::string BashValueCase(const std::string& command, const OptionWords& o) {
  // Matches the script's "$command $prev". For the program's own options the command is empty, so
  // the pattern keeps its leading blank, as in ' --dir'.
  const std::string pattern = "      " + Quoted(command + " " + o.name) + ") ";
  switch (o.value) {
    case Value::Choices: return pattern + "_quillonderbrook_words " + Quoted(Joined(o.choices)) + " ;;\n";
    case Value::Files: return pattern + "_quillonderbrook_files ;;\n";
    case Value::Folders: return pattern + "_quillonderbrook_files -d ;;\n";
    // No branch is needed for free text: the option is still in the valued list, so the script
    // returns there without suggestions.
    case Value::Text:
    case Value::None: return "";
  }
  return "";
}

// The blanks at both ends let the script look for " $word " and match whole names only; --order is
// not found by --or.
std::string Valued(const std::vector<OptionWords>& options) {
  std::string s = " ";
  for (const OptionWords& o : options)
    if (o.value != Value::None) s += o.name + " ";
  return s;
}

std::string Names(const std::vector<OptionWords>& options) {
  std::vector<std::string> names;
  for (const OptionWords& o : options) names.push_back(o.name);
  return Joined(names);
}

std::string BashScript() {
  const std::vector<OptionWords> program = ProgramWords();
  const std::vector<CommandWords> commands = Commands();
  // Each of these strings grows into the body of one case statement in the script, with '' as the
  // branch used before a command is typed.
  std::string valued = "    '') valued=" + Quoted(Valued(program)) + " ;;\n";
  std::string values;
  for (const OptionWords& o : program) values += BashValueCase("", o);
  std::string options = "      '') _quillonderbrook_words " + Quoted(Names(program)) + " ;;\n";
  std::string operands;
  std::vector<std::string> names;
  for (const CommandWords& c : commands) {
    names.push_back(c.name);
    valued += "    " + Quoted(c.name) + ") valued=" + Quoted(Valued(c.options)) + " ;;\n";
    for (const OptionWords& o : c.options) values += BashValueCase(c.name, o);
    options += "      " + Quoted(c.name) + ") _quillonderbrook_words " + Quoted(Names(c.options)) + " ;;\n";
    // Forms win over files and are offered for the first operand only. A command with neither gets
    // no branch, and so no operand suggestions.
    if (!c.forms.empty())
      operands += "    " + Quoted(c.name) + ") ((operands == 0)) && _quillonderbrook_words " + Quoted(Joined(c.forms)) +
                  " ;;\n";
    else if (c.files)
      operands += "    " + Quoted(c.name) + ") _quillonderbrook_files ;;\n";
  }
  // The script walks the words before the cursor. In "print --output x.pdf labels", print becomes
  // the command and loads its valued options, --output skips x.pdf, and labels counts as operand
  // 1, so forms are no longer offered. An option's value is completed before the test for a
  // leading dash, because the word after such an option is its value whatever it begins with.
  return "# bash completion for quillonderbrook, made by 'quillonderbrook --completion bash' from the\n"
         "# program's command table.\n"
         "\n"
         "_quillonderbrook_words() {\n"
         "  local IFS=$'\\n'\n"
         "  COMPREPLY=($(IFS=' ' compgen -W \"$1\" -- \"$cur\"))\n"
         "}\n"
         "\n"
         "_quillonderbrook_files() {\n"
         "  compopt -o filenames 2>/dev/null\n"
         "  local IFS=$'\\n'\n"
         "  COMPREPLY=($(compgen \"${1:--f}\" -- \"$cur\"))\n"
         "}\n"
         "\n"
         "# The options of command $1 (the program's own for '') that take a value, between blanks.\n"
         "_quillonderbrook_valued() {\n"
         "  case $1 in\n" +
         valued +
         "    *) valued=' ' ;;\n"
         "  esac\n"
         "}\n"
         "\n"
         "_quillonderbrook() {\n"
         "  local cur prev words cword\n"
         "  COMPREPLY=()\n"
         "  if declare -F _get_comp_words_by_ref >/dev/null; then\n"
         "    _get_comp_words_by_ref -n = cur prev words cword\n"
         "  else\n"
         "    words=(\"${COMP_WORDS[@]}\") cword=$COMP_CWORD\n"
         "    cur=${words[cword]} prev=${words[cword - 1]}\n"
         "    # Without bash-completion \"--format=cs\" comes as three words: --format = cs.\n"
         "    if [[ $cur == = ]]; then\n"
         "      cur= prev=${words[cword - 1]}\n"
         "    elif [[ $prev == = ]]; then\n"
         "      prev=${words[cword - 2]}\n"
         "    fi\n"
         "  fi\n"
         "  # The command, and the operands before the cursor.\n"
         "  local command= operands=0 valued i word\n"
         "  _quillonderbrook_valued ''\n"
         "  for ((i = 1; i < cword; i++)); do\n"
         "    word=${words[i]}\n"
         "    case $word in\n"
         "      = | --*=*) ;;\n"
         "      -*) [[ $valued == *\" $word \"* && ${words[i + 1]} != = ]] && ((i++)) ;;\n"
         "      *)\n"
         "        if [[ -n $command ]]; then\n"
         "          ((operands++))\n"
         "        elif [[ ${words[i - 1]} != = ]]; then\n"
         "          command=$word\n"
         "          _quillonderbrook_valued \"$command\"\n"
         "        fi ;;\n"
         "    esac\n"
         "  done\n"
         "  if [[ $cur == --*=* ]]; then\n"
         "    prev=${cur%%=*} cur=${cur#*=}\n"
         "  fi\n"
         "  if [[ $valued == *\" $prev \"* ]]; then\n"
         "    case \"$command $prev\" in\n" +
         values +
         "    esac\n"
         "    return\n"
         "  fi\n"
         "  if [[ $cur == -* ]]; then\n"
         "    case $command in\n" +
         options +
         "    esac\n"
         "    return\n"
         "  fi\n"
         "  case $command in\n"
         "    '') _quillonderbrook_words " + Quoted(Joined(names)) + " ;;\n" +
         operands +
         "  esac\n"
         "}\n"
         "\n"
         "complete -F _quillonderbrook quillonderbrook\n";
}

// ---- zsh

// Text inside an _arguments description, [like this]: brackets and colons escaped.
std::string ZshDescription(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The backslash is escaped too, or one in the text would take away the meaning of the
    // character after it.
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Builds one _arguments spec. The = lets the value follow in the same word or the next, and
// "value" stands in where the argument is empty: --size becomes '--size=[envelopes\: the envelope
// size]:value:(10 dl c5 c6)'.
std::string ZshOption(const OptionWords& o) {
  std::string words = (o.alone ? "(- *)" : "") + o.name;
  if (o.value != Value::None) words += "=";
  words += "[" + ZshDescription(o.help) + "]";
  const std::string message = o.argument.empty() ? "value" : ZshDescription(o.argument);
  switch (o.value) {
    case Value::Choices: words += ":" + message + ":(" + Joined(o.choices) + ")"; break;
    case Value::Files: words += ":" + message + ":_files"; break;
    case Value::Folders: words += ":" + message + ":_files -/"; break;
    case Value::Text: words += ":" + message + ": "; break;
    case Value::None: break;
  }
  // The trailing backslash continues the _arguments call, so another line must always follow; the
  // operand specs at the end of each call close it.
  return "    " + Quoted(words) + " \\\n";
}

std::string ZshScript() {
  std::string program;
  for (const OptionWords& o : ProgramWords()) program += ZshOption(o);
  std::string described, arguments;
  for (const CommandWords& c : Commands()) {
    // The name ends at the first colon, so colons in the summary need no escape here.
    described += "        " + Quoted(c.name + ":" + c.summary) + "\n";
    arguments += "        (" + c.name + ")\n          _arguments -S \\\n";
    for (const OptionWords& o : c.options) arguments += "        " + ZshOption(o);
    if (!c.forms.empty()) arguments += "            " + Quoted("1:form:(" + Joined(c.forms) + ")") + " \\\n";
    // Takes the operands not covered by the numbered form spec. Unlike the bash script, a command
    // with both forms and files gets both specs.
    arguments += "            " + Quoted(c.files ? "*:file:_files" : "*:argument: ") + " && ret=0 ;;\n";
  }
  // The double colon in '*::argument:->argument' cuts words down to the command and what follows
  // it, which is why the script can choose the branch by $words[1].
  return "#compdef quillonderbrook\n"
         "# zsh completion for quillonderbrook, made by 'quillonderbrook --completion zsh' from the\n"
         "# program's command table.\n"
         "\n"
         "_quillonderbrook() {\n"
         "  local curcontext=$curcontext state state_descr line ret=1\n"
         "  typeset -A opt_args\n"
         "  _arguments -C -S \\\n" +
         program +
         "    '1:command:->command' \\\n"
         "    '*::argument:->argument' && ret=0\n"
         "  case $state in\n"
         "    (command)\n"
         "      local -a commands\n"
         "      commands=(\n" +
         described +
         "      )\n"
         "      _describe -t commands command commands && ret=0 ;;\n"
         "    (argument)\n"
         "      curcontext=${curcontext%:*:*}:quillonderbrook-$words[1]:\n"
         "      case $words[1] in\n" +
         arguments +
         "      esac ;;\n"
         "  esac\n"
         "  return ret\n"
         "}\n"
         "\n"
         "if [[ $zsh_eval_context[-1] == loadautofunc ]]; then\n"
         "  _quillonderbrook \"$@\"\n"
         "else\n"
         "  compdef _quillonderbrook quillonderbrook\n"
         "fi\n";
}

}  // namespace

// The span points at a constant array of static lifetime, so callers may keep it.
std::span<const std::string_view> CompletionShells() { return kShells; }

std::optional<std::string> CompletionScript(std::string_view shell) {
  if (shell == "bash") return BashScript();
  if (shell == "zsh") return ZshScript();
  return std::nullopt;
}

}  // namespace qb::cli
