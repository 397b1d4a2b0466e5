#include "print/confirm_file_output.h"

#include "print/print_context.h"
#include "store/output_file.h"
#include "ui/file_output_question.h"

namespace qb {
namespace {

CreateOutputFile CreateThrough(PrintContext& app, TextFile& out) {
  return [&app, &out](std::string_view file) -> Status {
    const int error = RewriteOutputFile(app.store, file, out);
    if (error == 0) return {};
    return {Status::Kind::kCreateFailed, "cannot create " + std::string(file), error};
  };
}

}  // namespace

bool ConfirmFileOutput(PrintContext& app, std::string_view name, TextFile& out) {
  return ConfirmFileOutput(static_cast<Dialogue&>(app), name, CreateThrough(app, out));
}

bool ConfirmFileOutput(PrintContext& app, std::string& name, TextFile& out,
                       const std::function<bool(std::string&)>& ask_again) {
  return ConfirmFileOutput(static_cast<Dialogue&>(app), name, CreateThrough(app, out), ask_again);
}

}  // namespace qb
