/*
 * Draws centred lines in a framed window, which either waits for a key or a time, or stays up
 * while the caller works.
 */
#include "ui/message_box.h"

namespace qb {

void ShowMessage(Dialogue& dialogue, const MessageBox& box) {
  ScreenKit& kit = dialogue.kit;
  // The guard lives to the end of the function, so the box stays open through the wait.
  WindowGuard window(kit, box.left, box.top, box.right, box.bottom, box.text, box.back, 7);
  for (int i = 0; i < box.beeps; ++i) dialogue.util.Beep();
  for (const MessageLine& line : box.lines) kit.PutCentred(line.y, box.text, box.back, line.text);
  if (box.timeout_ms > 0)
    kit.WaitKeyOrTimeout(box.timeout_ms);
  else
    kit.ReadKeyCode();
}

Notice::Notice(ScreenKit& kit, int left, int top, int right, int bottom, std::uint8_t text, std::uint8_t back,
               const std::vector<MessageLine>& lines)
    : window_(kit, left, top, right, bottom, text, back, 7) {
  for (const MessageLine& line : lines) kit.PutCentred(line.y, text, back, line.text);
  kit.Refresh();
}

}  // namespace qb
