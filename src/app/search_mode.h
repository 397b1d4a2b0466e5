// SearchMode: pages through the cards of SearchList one at a time, without wrapping, and acts
// on the card on display (tag, edit, delete) or on the whole result (tag, untag, re-tag) until
// Esc or the right mouse button. The menu is not available here: its keys only show a notice.
// The count line on line 6 gives the number of cards in SearchList.
#pragma once

#include <cstdint>
#include <string_view>

namespace qb {

class Application;

class SearchMode {
 public:
  explicit SearchMode(Application& app) : app_(app) {}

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
  void ToggleOnDisplay();
  // Every card of SearchList tagged (v = 1) or untagged (v = 0) behind its message window.
  void TagAll(std::uint8_t v);
  // Every card of BrowseList untagged, then every card of SearchList tagged.
  void Retag();
  void EditOnDisplay();
  void DeleteOnDisplay();
  void Save();
  // The beep and the two-line notice of a menu key, for about ten seconds or until a key.
  void Notice(int x1, int x2, std::string_view first, std::string_view second);
  void CursorAway();

  Application& app_;
  bool extended_ = false;  // whether Last_Key came from an extended key or a mouse event
};

}  // namespace qb
