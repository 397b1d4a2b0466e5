// SearchMode: pages through the cards of SearchList one at a time, without wrapping, and acts
// on the card on display (tag, edit, delete) or on the whole result (tag, untag, re-tag) until
// Esc or the right mouse button. The menu is not available here: its keys only show a notice.
// The count line on line 6 gives the number of cards in SearchList. The keys are one table,
// Bindings().
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "app/key_bindings.h"

namespace qb {

class Application;

class SearchMode {
 public:
  using Binding = qb::Binding<SearchMode>;

  explicit SearchMode(Application& app) : app_(app) {}

  // Search mode's keys. Esc and the right mouse button are not among them: they end Run.
  static std::span<const Binding> Bindings();

  // Shows CurrentRecord, reads a key into the form engine's Last_Key and acts on it, until
  // that key is Esc or the right mouse button. SearchList must hold the cards and stand on
  // CurrentRecord.
  void Run();
  // Acts on the key in Last_Key (with the extended flag of the key read last).
  void HandleSearchKey();

  // Line 6 cleared over columns 10-70; the size of SearchList, then `rest`, centred there,
  // in error colours.
  void ShowCountLine(std::string_view rest);

 private:
  void Previous();  // the card before; the first card stays
  void Next();      // the card after; the last card stays
  void ToggleOnDisplay();
  // Every card of SearchList tagged (v = 1) or untagged (v = 0) behind its message window.
  void TagAll(std::uint8_t v);
  // Every card of BrowseList untagged, then every card of SearchList tagged.
  void Retag();
  void EditOnDisplay();
  void DeleteOnDisplay();
  void Save();
  [[noreturn]] void Quit();
  // The beep and the two-line notice of a menu key, for about ten seconds or until a key.
  void Notice(int x1, int x2, std::string_view first, std::string_view second);
  void CursorAway();

  Application& app_;
  bool extended_ = false;  // whether Last_Key came from an extended key or a mouse event
};

}  // namespace qb
