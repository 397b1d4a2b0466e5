// ChooseEntry: one choice bar of the printing dialogues, with hot keys that pick an entry at
// once. Returns the entry taken (1-based), or 0 when Esc or the right mouse button cancelled.
// The line-input terminators are Enter, Esc and the mouse buttons again afterwards.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace qb {

struct PrintContext;

struct HotKey {
  std::uint8_t key;  // a typed character, or 128..255 for that extended key
  int entry;
};

int ChooseEntry(PrintContext& app, int x, int y, std::string_view prompt, std::string_view words,
                int start, std::initializer_list<HotKey> hot_keys = {});

// The "(Y)es (N)o" bar with Y and N in either case: 1 Yes, 2 No, 0 cancelled.
int ChooseYesNo(PrintContext& app, int x, int y, std::string_view prompt, int start);

// True for Esc, or for the right mouse button when the key was extended.
bool IsCancelKey(std::uint8_t key, bool extended);

}  // namespace qb
