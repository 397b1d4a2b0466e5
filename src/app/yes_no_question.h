// AskYesNo: one "(Y)es (N)o" question in its own window in prompt colours. Enter, Esc, Y, N, y,
// n and the two mouse buttons end it; it starts on No, and the line-input terminators are
// Enter, Esc and the mouse buttons again afterwards.
#pragma once

#include <string_view>

namespace qb {

class Application;

enum class YesNo { kYes, kNo, kCancelled };  // cancelled: Esc or the right mouse button

struct QuestionBox {
  int left, top, right, bottom;  // the window
  int x, y;                      // where the prompt starts
};

YesNo AskYesNo(Application& app, const QuestionBox& box, std::string_view prompt);

}  // namespace qb
