// AskYesNo: one "(Y)es (N)o" question in its own window in prompt colours. Enter, Esc, Y, N, y,
// n and the two mouse buttons end it; it starts on No, and the line-input terminators are
// Enter, Esc and the mouse buttons again afterwards.
#pragma once

#include <string_view>

#include "ui/dialogue.h"

namespace qb {

enum class YesNo { kYes, kNo, kCancelled };  // cancelled: Esc or the right mouse button

struct QuestionBox {
  int left, top, right, bottom;  // the window
  int x, y;                      // where the prompt starts
};

// `start` is the choice the highlight starts on: 1 Yes, 2 No.
YesNo AskYesNo(Dialogue& dialogue, const QuestionBox& box, std::string_view prompt, int start = 2);

// Whether a key that ended a line input or a choice cancels it: Esc or the right mouse button.
bool IsCancel(std::uint8_t key);

}  // namespace qb
