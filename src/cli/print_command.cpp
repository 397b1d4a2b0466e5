// The print command: PDF label sheets, envelopes and reports of the card file, and the label
// templates that can be named.
//
//   print labels --template NAME [--tagged] [--order FIELD] [--copies N] [--skip N] --output FILE.pdf
//   print envelopes --size 10|dl|c5|c6 [--return-address FILE] [--tagged] [--order FIELD] --output FILE.pdf
//   print report --detailed|--compressed [--title TEXT] [--tagged] [--order FIELD] --output FILE.pdf
//   print --list-templates [TEXT]
//
// Every card is printed, or the tagged ones with --tagged, in the order of FIELD (last name by
// default). "--output -" writes the PDF to standard output (not to a terminal).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cards/card_file.h"
#include "cli/arguments.h"
#include "cli/card_fields.h"
#include "cli/card_folder.h"
#include "cli/command.h"
#include "contacts/contact_store.h"
#include "pdf/card_texts.h"
#include "pdf/envelope_pdf.h"
#include "pdf/label_sheet.h"
#include "pdf/report_pdf.h"
#include "pdf/template_catalog.h"
#include "platform/atomic_file.h"

namespace qb::cli {
namespace {

std::vector<std::string_view> EnvelopeSizes() { return {"10", "dl", "c5", "c6"}; }

constexpr Option kOptions[] = {
    {"--template", "NAME", "labels: the gLabels label sheet (see print --list-templates)"},
    {"--tagged", "", "only the tagged cards"},
    {"--order", "FIELD", "the order of the cards: the index of FIELD (default: last-name)", &FieldNames},
    {"--copies", "N", "labels: each label N times (1 to 999)"},
    {"--skip", "N", "labels: leave the first N labels of the first sheet empty (already used)"},
    {"--output", "FILE.pdf", "the PDF to write; - for standard output (not a terminal)"},
    {"--size", "", "envelopes: the envelope size", &EnvelopeSizes},
    {"--return-address", "FILE", "envelopes: up to four lines of a text file, top left"},
    {"--detailed", "", "report: the detailed report"},
    {"--compressed", "", "report: the compressed report"},
    {"--title", "TEXT", "report: the report's title"},
    {"--list-templates", "", "list the label sheets whose name or description holds TEXT"},
};

std::optional<CardIndex> IndexOfField(std::string_view field) {
  for (const CardField& f : kCardFields)
    if (f.name == field) return f.index;
  return std::nullopt;
}

// A whole number from `least` to `most` given with an option.
Result<int> NumberOption(const Arguments& args, std::string_view name, int fallback, int least, int most) {
  const std::optional<std::string> text = args.Value(name);
  if (!text) return fallback;
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(*text, &used);
  } catch (...) {
    used = 0;
  }
  if (used == 0 || used != text->size() || value < least || value > most)
    return Status::Usage(std::string(name) + " takes a number from " + std::to_string(least) + " to " +
                         std::to_string(most) + ", not " + *text);
  return value;
}

// The cards to print, in order, as printed output shows them: the card file opened and the
// list made by Open, then the cards read one at a time, as often as the output needs them.
class Selection {
 public:
  explicit Selection(const CommandContext& ctx) : folder_(ctx) {}

  Status Open(const Arguments& args) {
    const std::string field = args.ValueOr("--order", "last-name");
    const std::optional<CardIndex> index = IndexOfField(field);
    if (!index) return Status::Usage("unknown field " + field + " for --order");
    if (Status opened = folder_.Open(CardFolder::Access::Read); !opened.ok()) return opened;
    CardFile& cards = folder_.cards();
    ordered_.emplace(cards.NewList());
    cards.ListInOrder(*index, *ordered_);
    if (args.Has("--tagged")) {
      tagged_.emplace(cards.NewList());
      cards.IntersectWithTagged(*ordered_, *tagged_);
    }
    return {};
  }

  // Each card with what its contact adds: the postal address the card cannot hold (the
  // country line left out for QB_COUNTRY, default US), the e-mails and the phones.
  void ForEach(const std::function<void(const PrintedCard&)>& visit) {
    CardFile& cards = folder_.cards();
    ContactStore& contacts = folder_.contacts();
    const bool any = contacts.is_open() && contacts.Count() > 0;
    const char* country = std::getenv("QB_COUNTRY");
    const std::string home = country != nullptr && *country != '\0' ? country : "US";
    for (RecordNumber r : tagged_ ? *tagged_ : *ordered_) {
      PrintedCard printed = PrintedCardOf(cards.GetCard(r));
      if (any)
        if (const std::optional<StoredContact> sc = contacts.ForRecord(r)) AddContactTexts(printed, sc->contact, home);
      visit(printed);
    }
  }

  void Finish() {
    tagged_.reset();
    ordered_.reset();
    folder_.Finish();
  }

 private:
  CardFolder folder_;
  std::optional<CardList> ordered_, tagged_;
};

// Where the PDF goes: standard output for "-", else the file, written whole, so a failed run
// leaves no half-written file.
class PdfOutput {
 public:
  Status Open(const CommandContext& ctx, const std::string& name) {
    if (name == "-") {
      if (::isatty(::fileno(ctx.out)))
        return Status::Failed("not writing PDF to a terminal; give --output FILE.pdf or a pipe");
      file_ = ctx.out;
      return {};
    }
    path_ = ctx.UserPath(name);
    if (!whole_.Open(path_, std::string(kCardDataFile)))
      return {Status::Kind::kCreateFailed, "cannot create " + name + ": " + std::strerror(whole_.error()),
              whole_.error()};
    file_ = whole_.stream();
    return {};
  }

  PdfSink Sink() {
    return [this](std::string_view bytes) {
      return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    };
  }
  // After the document: the file closed and put in place; an error when anything failed.
  Status Close(bool written) {
    const bool ok = written && std::fflush(file_) == 0 && !std::ferror(file_);
    if (path_.empty()) {
      if (!ok) return {Status::Kind::kWriteFailed, "cannot write the PDF to standard output"};
      return {};
    }
    if (!ok || !whole_.Commit()) return {Status::Kind::kWriteFailed, "cannot write " + path_, whole_.error()};
    return {};
  }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  AtomicFile whole_;
};

Result<std::string> RequiredOutput(const Arguments& args) {
  const std::optional<std::string> out = args.Value("--output");
  if (!out || out->empty()) return Status::Usage("give --output FILE.pdf (or --output - for standard output)");
  return *out;
}

Status OnlyOptions(const Arguments& args, std::initializer_list<std::string_view> allowed) {
  for (const Option& o : kOptions) {
    if (!args.Has(o.name)) continue;
    bool ok = false;
    for (std::string_view a : allowed) ok |= a == o.name;
    if (!ok) return Status::Usage("option " + std::string(o.name) + " does not go with this kind of output");
  }
  return {};
}

// The document written by `write` from the selected cards to the output named `name`.
Status WritePdf(const CommandContext& ctx, const Arguments& args, const std::string& name,
                const std::function<bool(Selection&, PdfSink)>& write) {
  Selection cards(ctx);
  if (Status opened = cards.Open(args); !opened.ok()) return opened;
  PdfOutput out;
  if (Status opened = out.Open(ctx, name); !opened.ok()) return opened;
  const bool written = write(cards, out.Sink());
  cards.Finish();
  return out.Close(written);
}

Status ListTemplates(CommandContext& ctx, const Arguments& args) {
  if (Status fits = OnlyOptions(args, {"--list-templates"}); !fits.ok()) return fits;
  if (Status operands = args.RequireOperands(0, 1, "text"); !operands.ok()) return operands;
  const std::string text = args.operands().empty() ? "" : args.operands()[0];
  const std::vector<LabelTemplate> found = TemplateCatalog::LoadDefault().List(text);
  for (const LabelTemplate& t : found) {
    std::fprintf(ctx.out, "%s\t%s\t%s\t%d per sheet\t%.1f x %.1f mm\n", t.Name().c_str(),
                 t.description.c_str(), t.paper.c_str(), t.PerSheet(), t.label_width * 25.4 / 72,
                 t.label_height * 25.4 / 72);
  }
  if (found.empty()) return Status::Problems("no label template matches " + text);
  return {};
}

Status Labels(CommandContext& ctx, const Arguments& args) {
  const Status fits = OnlyOptions(args, {"--template", "--tagged", "--order", "--copies", "--skip", "--output"});
  if (!fits.ok()) return fits;
  const std::optional<std::string> name = args.Value("--template");
  if (!name) return Status::Usage("give --template NAME (see print --list-templates)");
  const std::optional<LabelTemplate> sheet = TemplateCatalog::LoadDefault().Find(*name);
  if (!sheet) return Status::Failed("no label template named " + *name + " (see print --list-templates)");
  const Result<int> copies = NumberOption(args, "--copies", 1, 1, 999);
  if (!copies.ok()) return copies.status();
  const Result<int> skip = NumberOption(args, "--skip", 0, 0, sheet->PerSheet() - 1);
  if (!skip.ok()) return skip.status();
  const Result<std::string> output = RequiredOutput(args);
  if (!output.ok()) return output.status();
  return WritePdf(ctx, args, *output, [&](Selection& cards, PdfSink sink) {
    LabelSheetWriter labels(*sheet, *skip, std::move(sink));
    cards.ForEach([&](const PrintedCard& card) {
      const std::vector<std::string> lines = AddressLinesOf(card);
      for (int i = 0; i < *copies; ++i) labels.Add(lines);
    });
    return labels.Finish();
  });
}

// Up to four lines of a text file (UTF-8), without their line ends.
Result<std::vector<std::string>> ReturnAddress(const CommandContext& ctx, const std::string& name) {
  std::ifstream in(ctx.UserPath(name), std::ios::binary);
  if (!in) return Status(Status::Kind::kOpenFailed, "cannot read the return address " + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) lines.pop_back();
  if (lines.size() > 4)
    return Status(Status::Kind::kBadData, "the return address " + name + " has more than four lines");
  return lines;
}

Status Envelopes(CommandContext& ctx, const Arguments& args) {
  const Status fits = OnlyOptions(args, {"--size", "--return-address", "--tagged", "--order", "--output"});
  if (!fits.ok()) return fits;
  const std::optional<std::string> size_name = args.Value("--size");
  if (!size_name) return Status::Usage("give --size 10, dl, c5 or c6");
  const std::optional<EnvelopeSize> size = EnvelopeSizeNamed(*size_name);
  if (!size) return Status::Usage("unknown envelope size " + *size_name + " (10, dl, c5 or c6)");
  std::vector<std::string> from;
  if (const auto file = args.Value("--return-address")) {
    Result<std::vector<std::string>> lines = ReturnAddress(ctx, *file);
    if (!lines.ok()) return lines.status();
    from = std::move(lines).value();
  }
  const Result<std::string> output = RequiredOutput(args);
  if (!output.ok()) return output.status();
  return WritePdf(ctx, args, *output, [&](Selection& cards, PdfSink sink) {
    EnvelopeWriter envelopes(*size, from, std::move(sink));
    cards.ForEach([&](const PrintedCard& card) { envelopes.Add(AddressLinesOf(card)); });
    return envelopes.Finish();
  });
}

Status Report(CommandContext& ctx, const Arguments& args) {
  const Status fits = OnlyOptions(args, {"--detailed", "--compressed", "--title", "--tagged", "--order", "--output"});
  if (!fits.ok()) return fits;
  if (args.Has("--detailed") == args.Has("--compressed")) return Status::Usage("give --detailed or --compressed");
  const PdfReportKind kind = args.Has("--detailed") ? PdfReportKind::kDetailed : PdfReportKind::kCompressed;
  const Result<std::string> output = RequiredOutput(args);
  if (!output.ok()) return output.status();
  return WritePdf(ctx, args, *output, [&](Selection& cards, PdfSink sink) {
    PdfReportWriter report(kind, args.ValueOr("--title", ""), std::move(sink));
    // The compressed report reads the cards twice: once for its font size, once to write.
    if (kind == PdfReportKind::kCompressed) cards.ForEach([&](const PrintedCard& card) { report.Fit(card); });
    cards.ForEach([&](const PrintedCard& card) { report.Add(card); });
    return report.Finish();
  });
}

Status RunPrint(CommandContext& ctx, const Arguments& args) {
  if (args.Has("--list-templates")) return ListTemplates(ctx, args);
  if (args.operands().empty()) return Status::Usage("say what to print: labels, envelopes or report");
  const std::string what = args.operands()[0];
  if (Status operands = args.RequireOperands(1, 1, "what to print"); !operands.ok()) return operands;
  if (what == "labels") return Labels(ctx, args);
  if (what == "envelopes") return Envelopes(ctx, args);
  if (what == "report") return Report(ctx, args);
  return Status::Usage("unknown output " + what + " (labels, envelopes or report)");
}

}  // namespace

extern const Command kPrintCommand{
    "print",
    "print labels --template [--tagged] [--order] [--copies] [--skip] --output\n"
    "print envelopes --size [--return-address] [--tagged] [--order] --output\n"
    "print report --detailed|--compressed [--title] [--tagged] [--order] --output\n"
    "print --list-templates [TEXT]",
    "PDF label sheets (gLabels templates), envelopes and reports; --output - for standard output", kOptions,
    &RunPrint};

}  // namespace qb::cli
