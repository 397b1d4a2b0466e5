// find: the cards whose FIELD contains TEXT ("--field FIELD TEXT", or "FIELD TEXT"), or
// whose contact holds it, letter case and accents not minding, in last-name order, printed in
// a format of the find format table; exit 1 when none is found.
#include <cerrno>
#include <cstring>

#include "cli/arguments.h"
#include "cli/card_fields.h"
#include "cli/card_folder.h"
#include "cli/card_match.h"
#include "cli/command.h"
#include "cli/contact_folder.h"
#include "cli/find_format.h"
#include "cli/progress.h"

namespace qb::cli {

// The list is expanded twice, here into declarations and below into addresses, so one line in it
// both declares a format and enters it in the table.
#define QB_FIND_FORMAT(variable) extern const FindFormat variable;
#include "cli/find_format_list.h"
#undef QB_FIND_FORMAT

namespace {

#define QB_FIND_FORMAT(variable) &variable,
const FindFormat* const kFormats[] = {
#include "cli/find_format_list.h"
    nullptr};
#undef QB_FIND_FORMAT

// The count leaves out the closing nullptr, so callers may dereference every entry they loop over.
// The first entry is the default format, so the list must hold at least one.
std::span<const FindFormat* const> Formats() { return {kFormats, std::size(kFormats) - 1}; }

std::vector<std::string_view> FormatNames() {
  std::vector<std::string_view> names;
  for (const FindFormat* f : Formats()) names.push_back(f->name);
  return names;
}

std::vector<std::string_view> FieldNamesAndAny() {
  std::vector<std::string_view> names = FieldNames();
  names.push_back("any");
  return names;
}

// The comparison is exact, letter case included.
bool IsFieldName(std::string_view name) {
  for (std::string_view n : FieldNamesAndAny())
    if (n == name) return true;
  return false;
}

// The choices are given as functions, called when the names are wanted, which lets the table
// itself be constexpr.
constexpr Option kOptions[] = {
    {"--field", "FIELD|any", "the member to look in (default: any, every member and all the contact holds)",
     &FieldNamesAndAny},
    {"--format", "", "text (aligned columns, the default), tsv, json (with all the contact holds), or mutt (every "
                     "e-mail address found, for a mail client's query)", &FormatNames},
};

// The format and the operands are settled before the card file is opened, so a usage error is
// returned without touching the folder.
Status RunFind(CommandContext& ctx, const Arguments& args) {
  const std::string format_name = args.ValueOr("--format", Formats().front()->name);
  const FindFormat* format = nullptr;
  std::string names;
  for (const FindFormat* f : Formats()) {
    if (f->name == format_name) format = f;
    names += (names.empty() ? "" : "|") + std::string(f->name);
  }
  if (!format) return Status::Usage("unknown format '" + format_name + "' (one of " + names + ")");
  // A format with its own `run` takes over the whole command: the operands are still unchecked
  // here and no folder is open.
  if (format->run) {
    if (args.Has("--field")) return Status::Usage("--field does not go with --format " + format_name);
    return format->run(ctx, args);
  }
  // "find any TEXT" and "find FIELD TEXT" read as with --field.
  std::string field_name = args.ValueOr("--field", "any");
  std::string text;
  const std::vector<std::string>& operands = args.operands();
  // "find last-name smith" searches last-name for "smith". With --field given, or a first word
  // that is no field name, the operands go to the check for a single TEXT instead.
  if (!args.Has("--field") && operands.size() == 2 && IsFieldName(operands[0])) {
    field_name = operands[0];
    text = operands[1];
  } else {
    if (Status one = args.RequireOperands(1, 1, "the TEXT to find"); !one.ok()) return one;
    text = operands[0];
  }
  const Result<std::optional<CardField>> field = FieldOption(field_name, true);
  if (!field.ok()) return field.status();

  ContactFolder folder(ctx);
  if (Status opened = folder.Open(CardFolder::Access::Read); !opened.ok()) return opened;
  // The job borrows the store from `folder`, which is declared first and so outlives it.
  FindJob job{ctx, args, {}, {}, &folder.store(), text};
  const Result<std::vector<RecordNumber>> found = FindRecords(folder, ContactSearch(text), *field);
  if (!found.ok()) return found.status();
  Progress progress(ctx.err, "find", static_cast<std::int64_t>(found->size()));
  std::int64_t done = 0;
  // Every match is read before anything is printed, so the format has the whole set at hand;
  // memory grows with the number of matches.
  for (RecordNumber r : *found) {
    CardRecord card;
    folder.cards().PeekCard(r, card);
    job.found.push_back({r, card});
    progress.Show(++done);
  }
  // The format is called even when nothing was found, so it can still print what an empty result
  // needs. Its write failures come back through `job.written`.
  format->write(job);
  if (!job.written.ok()) return job.written;
  // Output is buffered, so a full disk may show only at this flush, after each fwrite has seemed
  // to succeed.
  if (std::fflush(ctx.out) != 0) return {Status::Kind::kWriteFailed, "cannot write standard output", errno};
  // A format that said on standard output that it has nothing has said it all.
  if (job.nothing) return Status::Problems();
  if (job.found.empty()) return Status::Problems("no card matches " + text);
  return {};
}

}  // namespace

// The first failure is kept and later calls do nothing, so a format may go on writing without
// checking. Empty `bytes` count as written, since 0 of 0 went out.
void FindJob::Write(std::string_view bytes) {
  if (!written.ok()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), ctx.out) != bytes.size()) {
    // Saved at once, because building the message may change errno.
    const int error = errno;
    written = {Status::Kind::kWriteFailed, std::string("cannot write standard output: ") + std::strerror(error), error};
  }
}

// A const at namespace scope is local to its file unless declared extern, and the command has to
// be reachable from outside.
extern const Command kFindCommand{"find", "find [--field] [--format] TEXT",
                                  "print the cards whose FIELD (default: any member, or anything the card's contact holds) contains TEXT, "
                                  "letter case and accents not minding", kOptions,
                                  &RunFind};

}  // namespace qb::cli
