#include "print/confirm_file_output.h"

#include "print/print_context.h"
#include "ui/file_output_question.h"

namespace qb {

bool ConfirmFileOutput(PrintContext& app, std::string_view name, TextFile& out) {
  if (!AskFileOutput(app, name)) return false;
  app.store.RewriteTextFile(name, out);
  return true;
}

}  // namespace qb
