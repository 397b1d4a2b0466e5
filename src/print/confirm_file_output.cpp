/*
 * Both overloads pass the question on to the Dialogue version and add the one step it needs from
 * here: a callback that empties the named file through the card file and binds it to out.
 */
#include "print/confirm_file_output.h"

#include "print/print_context.h"
#include "ui/file_output_question.h"

namespace qb {

bool ConfirmFileOutput(PrintContext& app, std::string_view name, TextFile& out) {
  return ConfirmFileOutput(static_cast<Dialogue&>(app), name,
                           [&](std::string_view file) { return app.cardfile.RewriteOutputFile(file, out); });
}

bool ConfirmFileOutput(PrintContext& app, std::string& name, TextFile& out,
                       const std::function<bool(std::string&)>& ask_again) {
  return ConfirmFileOutput(
      static_cast<Dialogue&>(app), name,
      [&](std::string_view file) { return app.cardfile.RewriteOutputFile(file, out); }, ask_again);
}

}  // namespace qb
