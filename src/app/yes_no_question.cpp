/*
 * Runs ChooseOption with the answer letters added to the terminators, then turns the key that
 * ended it into the answer.
 */
#include "app/yes_no_question.h"

#include "app/application.h"

namespace qb {

YesNo AskYesNo(Application& app, const QuestionBox& box, std::string_view prompt) {
  LineInput& in = app.input;
  const ColourScheme& s = app.scheme();
  in.InputTerminators = KeySet{13, 27, 'Y', 'N', 'y', 'n', 132, 133};
  in.InputLastKey = 0;
  app.kit.OpenWindow(box.left, box.top, box.right, box.bottom, s.PromptText, s.PromptBack, 7);
  int choice = 2;
  in.ChooseOption(box.x, box.y, prompt, "(Y)es (N)o", choice);
  app.kit.CloseWindow();
  in.InputTerminators = KeySet{13, 27, 132, 133};
  switch (in.InputLastKey) {
    case 27: case 132: return YesNo::kCancelled;
    case 'Y': case 'y': return YesNo::kYes;
    case 'N': case 'n': return YesNo::kNo;
    // Enter and mouse code 133 name no answer, so the option chosen decides: 1 is Yes, 2 No.
    default: return choice == 1 ? YesNo::kYes : YesNo::kNo;
  }
}

}  // namespace qb
