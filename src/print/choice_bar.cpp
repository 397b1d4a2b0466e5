/*
 * Runs a choice bar through the shared line input and turns the key that ended it into an entry
 * number. ChooseYesNo is ChooseEntry with a fixed set of words and hot keys.
 */
#include "print/choice_bar.h"

#include "print/print_context.h"
#include "screen/key_codes.h"
#include "ui/yes_no_question.h"

namespace qb {

int ChooseEntry(PrintContext& app, int x, int y, std::string_view prompt, std::string_view words,
                int start, std::initializer_list<HotKey> hot_keys) {
  LineInput& in = app.input;
  in.InputTerminators = KeySet{keys::kEnter, keys::kEsc, keys::kRightButton, keys::kLeftButton};
  for (const HotKey& h : hot_keys) in.InputTerminators.Add(h.key);
  // Cleared so that the tests below see only a key from this bar.
  in.InputLastKey = 0;
  int choice = start;
  in.ChooseOption(x, y, prompt, words, choice);
  in.InputTerminators = KeySet{keys::kEnter, keys::kEsc, keys::kRightButton, keys::kLeftButton};
  if (IsCancel(in.InputLastKey)) return 0;
  // A hot key overrides the highlighted entry: N returns 2 even while choice is still 1.
  for (const HotKey& h : hot_keys)
    if (h.key == in.InputLastKey) return h.entry;
  return choice;
}

int ChooseYesNo(PrintContext& app, int x, int y, std::string_view prompt, int start) {
  return ChooseEntry(app, x, y, prompt, "(Y)es (N)o", start,
                     {{'Y', 1}, {'y', 1}, {'N', 2}, {'n', 2}});
}

bool IsCancelKey(std::uint8_t key, bool extended) {
  return (key == keys::kEsc && !extended) || (key == keys::kRightButton && extended);
}

}  // namespace qb
