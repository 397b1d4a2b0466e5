/*
 * Narrows the keys that may end a choice, runs it in a guarded window, then turns the ending key
 * into the answer.
 */
#include "ui/yes_no_question.h"

#include "screen/key_codes.h"
#include "ui/window_guard.h"

namespace qb {

using namespace keys;

bool IsCancel(std::uint8_t key) { return key == kEsc || key == kRightButton; }

YesNo AskYesNo(Dialogue& dialogue, const QuestionBox& box, std::string_view prompt, int start) {
  LineInput& in = dialogue.input;
  const ColourScheme& s = dialogue.scheme();
  in.InputTerminators = KeySet{kEnter, kEsc, 'Y', 'N', 'y', 'n', kRightButton, kLeftButton};
  in.InputLastKey = 0;
  int choice = start;
  {
    WindowGuard window(dialogue.kit, box.left, box.top, box.right, box.bottom, s.PromptText, s.PromptBack, 7);
    in.ChooseOption(box.x, box.y, prompt, "(Y)es (N)o", choice);
  }
  in.InputTerminators = KeySet{kEnter, kEsc, kRightButton, kLeftButton};
  // Enter and the left button carry no answer of their own, so the highlighted choice decides:
  // Enter with choice still at 2 gives No.
  switch (in.InputLastKey) {
    case kEsc: case kRightButton: return YesNo::kCancelled;
    case 'Y': case 'y': return YesNo::kYes;
    case 'N': case 'n': return YesNo::kNo;
    default: return choice == 1 ? YesNo::kYes : YesNo::kNo;
  }
}

}  // namespace qb
