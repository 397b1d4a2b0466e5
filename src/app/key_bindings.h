// Key bindings: a mode's keys as one declarative table, in the manner of tmux's
// `bind -N note KEY command`. A row binds a key (or a range of keys) to an action, and may
// carry the key's note on the general help. Browse mode's table also lays out the pull-down
// menu, in the order of the bar: a title row (with the Alt key that opens it), then the rows of
// its lines, each with the action a pick of it runs. The menu definition, the menu's main and sub
// pick numbers and the help lines are all counted off the table, never written by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/pull_down_menu.h"

namespace qb {

// A key as ReadKeyCode gives it: a code, or a range of codes, with the extended flag.
struct Key {
  std::uint8_t first = 0, last = 0;  // first == last == 0: no key
  bool extended = false;

  constexpr bool none() const { return first == 0 && last == 0; }
  constexpr bool matches(std::uint8_t code, bool ext) const {
    return !none() && ext == extended && code >= first && code <= last;
  }
  constexpr bool overlaps(const Key& k) const {
    return !none() && !k.none() && extended == k.extended && first <= k.last && k.first <= last;
  }
};
constexpr Key Plain(std::uint8_t code) { return {code, code, false}; }
constexpr Key Extended(std::uint8_t code) { return {code, code, true}; }
constexpr Key PlainRange(std::uint8_t first, std::uint8_t last) { return {first, last, false}; }

// A key's note on the general help: its text from `column` of `line`; a text of two lines
// (split at '\n') goes on on the next line at the same column.
inline constexpr int kHelpNoteColumn = 11;  // where the general help's lines start
struct HelpNote {
  int line = 0;  // 0: the key is not on the help
  std::string_view text{};
  int column = kHelpNoteColumn;
};

template <class Mode>
struct Binding {
  using Action = void (*)(Mode&);

  Key key{};                   // the key that runs the action, or opens the menu on the title
  HelpNote note{};
  std::string_view title{};    // a menu title: the row starts its pull-down
  std::string_view line{};     // a line of the pull-down of the latest title
  std::string_view opens_on{}; // for a title: the line its key opens the pull-down on (else
                               // the one the menu last left)
  Action action = nullptr;     // what the key or the pick of the line runs

  constexpr bool is_title() const { return !title.empty(); }
  constexpr bool is_line() const { return !line.empty(); }
};

// Where a title or line row sits in the menu: main pick and sub pick (0 for a title).
struct MenuPlace {
  std::uint8_t main = 0, sub = 0;
};

// The row that a key not on the menu's lines is bound to; nullptr when it has no binding.
template <class Mode>
constexpr const Binding<Mode>* FindKey(std::span<const Binding<Mode>> table, std::uint8_t code, bool extended) {
  for (const Binding<Mode>& b : table)
    if (!b.is_line() && b.key.matches(code, extended)) return &b;
  return nullptr;
}

// The main and sub pick of a title or line row of the table.
template <class Mode>
constexpr MenuPlace PlaceOf(std::span<const Binding<Mode>> table, const Binding<Mode>* row) {
  MenuPlace at;
  for (const Binding<Mode>& b : table) {
    if (b.is_title()) at = {static_cast<std::uint8_t>(at.main + 1), 0};
    if (b.is_line()) ++at.sub;
    if (&b == row) return at;
  }
  return {};
}

// The first line row of the menu whose text is `text`; nullptr when there is none.
template <class Mode>
constexpr const Binding<Mode>* FindLine(std::span<const Binding<Mode>> table, std::string_view text) {
  for (const Binding<Mode>& b : table)
    if (b.is_line() && b.line == text) return &b;
  return nullptr;
}

// Whether the table has a menu line `text` (FindLine as a value a static_assert can take: the
// sanitizers' null checks keep a pointer comparison from being a constant expression).
template <class Mode>
constexpr bool HasLine(std::span<const Binding<Mode>> table, std::string_view text) {
  for (const Binding<Mode>& b : table)
    if (b.is_line() && b.line == text) return true;
  return false;
}

// The sub pick of the line `text` under the title of `title_row`; 0 when it has no such line.
template <class Mode>
constexpr std::uint8_t LineNumber(std::span<const Binding<Mode>> table, const Binding<Mode>* title_row,
                                  std::string_view text) {
  const MenuPlace title = PlaceOf(table, title_row);
  for (const Binding<Mode>& b : table) {
    if (!b.is_line() || b.line != text) continue;
    const MenuPlace at = PlaceOf(table, &b);
    if (at.main == title.main) return at.sub;
  }
  return 0;
}

// The line row at (main pick, sub pick); nullptr when there is none (main pick 0 among them).
template <class Mode>
constexpr const Binding<Mode>* LineAt(std::span<const Binding<Mode>> table, MenuPlace pick) {
  for (const Binding<Mode>& b : table) {
    if (!b.is_line()) continue;
    const MenuPlace at = PlaceOf(table, &b);
    if (at.main == pick.main && at.sub == pick.sub) return &b;
  }
  return nullptr;
}

// The menu definition of the table: "\" + title for each title, each line as it is, then the
// end mark; the entries after it empty.
template <class Mode>
MenuDefinition MenuOf(std::span<const Binding<Mode>> table) {
  MenuDefinition d{};
  std::size_t i = 0;
  for (const Binding<Mode>& b : table) {
    if (b.is_title()) d[i++] = "\\" + std::string(b.title);
    if (b.is_line()) d[i++] = b.line;
  }
  d[i] = "\\\\";
  return d;
}

// What the screens rely on, checked where a table is defined (static_assert): no key is bound
// twice, every key row and every line has an action (a title has none: its key opens the
// menu), every line a title above it, every title's opening line is one of its lines, and the
// menu fits its definition with the end mark.
template <class Mode>
constexpr bool WellFormed(std::span<const Binding<Mode>> table) {
  std::size_t entries = 1;
  bool titled = false;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Binding<Mode>& b = table[i];
    for (std::size_t j = i + 1; j < table.size(); ++j)
      if (b.key.overlaps(table[j].key)) return false;
    if (b.is_title() && b.is_line()) return false;
    if (b.is_title()) {
      titled = true;
      if (b.action != nullptr || (!b.opens_on.empty() && LineNumber(table, &b, b.opens_on) == 0)) return false;
    } else if (b.is_line()) {
      if (!titled || !b.key.none() || b.action == nullptr) return false;
    } else if (b.key.none() || b.action == nullptr) {
      return false;
    }
    if (b.is_title() || b.is_line()) ++entries;
  }
  return entries <= kMenuEntries;
}

}  // namespace qb
