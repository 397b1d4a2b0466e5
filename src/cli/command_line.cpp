/*
 * Turns the process's arguments into a full-screen run or one command, and the outcome into an
 * exit code. RunCommandLine reads the options before the command's name, finds the command,
 * settles the folder, enters it and checks QB_SYNC; only then does it call the full-screen program
 * or RunCommand. Help, version and completion text is printed and returned before the folder is
 * entered, so it works without a card file. RunCommand reads the command's own arguments and
 * catches what it throws, so that failures too end as a message and a code.
 */
#include "cli/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "cards/card_indexes.h"
#include "cards/sync_mode.h"
#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/command_table.h"
#include "cli/data_folder.h"
#include "cli/shell_completion.h"
#include "platform/instance_lock.h"
#include "platform/program_end.h"
#include "platform/utf8.h"

#ifndef QB_VERSION
// This has to be a string literal, because VersionText joins it to the literals beside it at
// compile time.
#define QB_VERSION "0"
#endif

namespace qb::cli {

namespace {

// The view covers a whole literal, so data() ends in a null byte and can be given to %s.
constexpr std::string_view kProgram = "quillonderbrook";

int Fail(std::string_view message) {
  const std::string shown = EscapeControls(message);
  std::fprintf(stderr, "%s: %s\n%s", kProgram.data(), shown.c_str(), ShortUsage().c_str());
  return kExitUsage;
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::absolute(path, ec);
  if (ec) return path;
  // Normalising "/a/b/." leaves "/a/b/"; the loop below then drops the slash but keeps a lone "/"
  // for the root.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The command's arguments read and the command run; what it returns said on stderr (a usage
// error with the command's usage line) and made the exit code.
int RunCommand(const Command& command, CommandContext& ctx) {
  Status result;
  try {
    const Result<Arguments> args = Arguments::Read(ctx.arguments, command.options);
    result = args.ok() ? command.run(ctx, *args) : args.status();
  } catch (const ProgramAbort&) {
    // The store has written its report on stderr already.
    InstanceLock probe;
    // The process is already in the card file's folder, so "." names it. Unwinding has destroyed
    // the command's own CardFolder by now, and a refused lock points to another copy.
    if (!probe.Acquire("."))
      ctx.Say("the full-screen program is running in " + ctx.folder +
              " and may not have written its files yet: Ctrl+S there writes them");
    ctx.Say("stopped by the file error above");
    return kExitUsage;
  } catch (const std::bad_alloc&) {
    ctx.Say("out of memory");
    return kExitUsage;
  } catch (const std::exception& e) {
    ctx.Say(e.what());
    return kExitUsage;
  }
  // A status can carry an exit code with no text, as when check has already printed its problems;
  // then nothing is said.
  if (!result.message().empty()) ctx.Say(result.message());
  if (result.kind() == Status::Kind::kUsage)
    std::fprintf(ctx.err, "%sTry '%s %.*s --help' for more.\n", CommandUsage(command).c_str(), kProgram.data(),
                 static_cast<int>(command.name.size()), command.name.data());
  return ExitCodeOf(result);
}

}  // namespace

int ExitCodeOf(const Status& result) {
  switch (result.kind()) {
    case Status::Kind::kOk: return kExitSuccess;
    case Status::Kind::kProblems: return kExitProblems;
    // Every other kind ends as 2, so a new Status kind does too unless it gets a case of its own.
    default: return kExitUsage;
  }
}

std::string VersionText() { return std::string(kProgram) + " " QB_VERSION "\n"; }

std::string ShortUsage() {
  return "usage: quillonderbrook [--dir DIR] [COMMAND [OPTIONS]]\n"
         "Try 'quillonderbrook --help' for more.\n";
}

std::string HelpText() {
  std::string text =
      "usage: quillonderbrook [--dir DIR]            the full-screen card file in DIR\n"
      "       quillonderbrook [--dir DIR] COMMAND [OPTIONS]\n"
      "       quillonderbrook --help | -h | --version | --completion bash|zsh\n"
      "\n"
      "Without a command the full-screen program runs in DIR (default: the current folder; one\n"
      "without card.dat stands for the data folder of QB_DATA or of the settings file).\n"
      "A command draws no screen and asks nothing: results on standard output, messages on\n"
      "standard error.\n"
      "\n"
      "Commands:\n";
  // Names, usage and summaries come from the command table, so a command added there shows up here
  // with no edit.
  for (const Command* c : AllCommands()) {
    for (const std::string& line : UsageLines(*c)) text += "  " + line + "\n";
    text += "      " + std::string(c->summary) + "\n";
  }
  text +=
      "\n"
      "FIELD is one of first-name, last-name, company, address, city, state, zip, phone, note,\n"
      "code (and any, for find). 'COMMAND --help' shows one command's usage.\n"
      "\n"
      "Exit status: 0 success; 1 check found problems or find found nothing; 2 bad usage, no or\n"
      "an unreadable card file, or a card file open for changes in another copy.\n"
      "\n"
      "See quillonderbrook(1) ('man quillonderbrook') for the keys, the settings and the files.\n";
  return text;
}

std::string CommandContext::UserPath(std::string_view name) const {
  // Joined to a folder, "-" would become a file of that name instead of standard input or output.
  if (name == "-" || name.empty()) return std::string(name);
  std::filesystem::path p(name);
  if (p.is_absolute()) return p.string();
  // With start_folder /home/a, "../x.csv" becomes /home/x.csv, wherever the process has moved
  // since.
  return (std::filesystem::path(start_folder) / p).lexically_normal().string();
}

void CommandContext::Say(std::string_view text) const {
  // Messages quote what files and arguments hold: no byte of it may reach the terminal as a
  // control code.
  const std::string shown = EscapeControls(text);
  std::fprintf(err, "%s: %.*s\n", kProgram.data(), static_cast<int>(shown.size()), shown.data());
}

int RunCommandLine(int argc, char** argv, FullScreenProgram full_screen) {
  // With argc 0 there is no program name to skip, and the list is empty.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::optional<std::string> dir;
  std::size_t i = 0;
  // Stops at the first word that does not begin with a dash. From there i is the index of the
  // command's name, or args.size() when there is none.
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(HelpText().c_str(), stdout);
      return kExitSuccess;
    }
    if (a == "--version") {
      std::fputs(VersionText().c_str(), stdout);
      return kExitSuccess;
    }
    if (a == "--completion" || a.starts_with("--completion=")) {
      if (a == "--completion" && i + 1 >= args.size()) return Fail("option --completion needs a value");
      // 13 is the length of "--completion=", so "--completion=zsh" gives "zsh".
      const std::string shell = a == "--completion" ? args[i + 1] : a.substr(13);
      const std::optional<std::string> script = CompletionScript(shell);
      if (!script) return Fail("option --completion takes bash or zsh, not " + shell);
      std::fputs(script->c_str(), stdout);
      return kExitSuccess;
    }
    if (a == "--dir" || a.starts_with("--dir=")) {
      if (dir) return Fail("option --dir given twice");
      if (a == "--dir") {
        if (i + 1 >= args.size()) return Fail("option --dir needs a value");
        // The next word is taken whatever it looks like: "--dir --help" names a folder called
        // "--help". Advancing i keeps the loop from reading it again as an option.
        dir = args[++i];
      } else {
        dir = a.substr(6);
      }
      if (dir->empty()) return Fail("option --dir needs a folder");
      continue;
    }
    if (a.starts_with("-")) return Fail("unknown option " + a);
    break;
  }

  const Command* command = nullptr;
  if (i < args.size()) {
    command = FindCommand(args[i]);
    if (!command) return Fail("unknown command " + args[i]);
  }

  // Without --dir, a folder with no card file sends the program to the data folder set up
  // for it (QB_DATA or the settings file), if there is one.
  std::string named_by = "--dir";
  if (!dir) {
    if (auto chosen = ChooseDataFolder(DataFolderEnvironment::OfProcess(), std::filesystem::exists(kCardDataFile))) {
      dir = chosen->folder;
      named_by = chosen->source;
    }
  }
  CommandContext ctx;
  // Both paths are made absolute before chdir below; afterwards a relative one would be resolved
  // from the card file's folder.
  ctx.start_folder = Absolute(".");
  ctx.folder = dir ? Absolute(*dir) : ctx.start_folder;
  if (command) {
    ctx.arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    // Help is looked for before the arguments are checked, so it is shown even beside bad options.
    // After "--" the words are operands, and "find -- --help" gets no help.
    for (const std::string& a : ctx.arguments) {
      if (a == "--") break;
      if (a == "--help" || a == "-h") {
        std::fputs(CommandHelp(*command).c_str(), stdout);
        return kExitSuccess;
      }
    }
  }

  if (dir && chdir(dir->c_str()) != 0) {
    // Kept at once, since building the message may change errno.
    const int error = errno;
    ctx.Say("cannot use the folder " + *dir + (named_by == "--dir" ? "" : " (named by " + named_by + ")") + ": " +
            std::strerror(error));
    return kExitUsage;
  }
  // Checked before either way of running starts, so a bad value stops the program before card
  // files are opened.
  if (!SyncModeFromEnvironment()) {
    ctx.Say("QB_SYNC must be full or normal, not '" + std::string(std::getenv("QB_SYNC")) + "'");
    return kExitUsage;
  }
  // The full-screen program gets argc and argv as they came, --dir included, though the process is
  // already in that folder.
  if (!command) return full_screen(argc, argv);
  return RunCommand(*command, ctx);
}

}  // namespace qb::cli
