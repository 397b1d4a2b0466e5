// ShellCompletion: the completion scripts for bash and zsh, made from the command table: the
// program's own options, the commands, each command's options, the values of an option that
// takes a fixed set (--format, FIELD, --size), folders for a DIR and files for a FILE, and the
// words a command's forms begin with (print labels|envelopes|report). `quillonderbrook
// --completion bash|zsh` prints them; the build writes them from the built program, so they
// follow the table without a copy to keep in step.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qb::cli {

// The shells there is a script for: "bash", "zsh".
std::span<const std::string_view> CompletionShells();

// The script for `shell`, or nothing for a shell not in CompletionShells().
std::optional<std::string> CompletionScript(std::string_view shell);

}  // namespace qb::cli
