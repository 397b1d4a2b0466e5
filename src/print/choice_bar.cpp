#include "print/choice_bar.h"

#include "print/print_context.h"

namespace qb {

int ChooseEntry(PrintContext& app, int x, int y, std::string_view prompt, std::string_view words,
                int start, std::initializer_list<HotKey> hot_keys) {
  LineInput& in = app.input;
  in.InputTerminators = KeySet{13, 27, 132, 133};
  for (const HotKey& h : hot_keys) in.InputTerminators.Add(h.key);
  in.InputLastKey = 0;
  int choice = start;
  in.ChooseOption(x, y, prompt, words, choice);
  in.InputTerminators = KeySet{13, 27, 132, 133};
  if (in.InputLastKey == 27 || in.InputLastKey == 132) return 0;
  for (const HotKey& h : hot_keys)
    if (h.key == in.InputLastKey) return h.entry;
  return choice;
}

int ChooseYesNo(PrintContext& app, int x, int y, std::string_view prompt, int start) {
  return ChooseEntry(app, x, y, prompt, "(Y)es (N)o", start,
                     {{'Y', 1}, {'y', 1}, {'N', 2}, {'n', 2}});
}

bool IsCancelKey(std::uint8_t key, bool extended) {
  return (key == 27 && !extended) || (key == 132 && extended);
}

}  // namespace qb
