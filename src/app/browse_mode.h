// BrowseMode: the program's main loop. Shows the current card, reads a key and acts on it:
// movement keys walk BrowseList (wrapping at both ends), a letter zooms to the first last name
// starting with it, control keys act on the card on display, Esc and the Alt keys open the
// pull-down menu whose pick DispatchMenuPick runs. Left only through Shutdown. The keys, the
// menu and the notes of the general help are one table, Bindings().
#pragma once

#include <cstdint>
#include <span>

#include "app/key_bindings.h"
#include "ui/pull_down_menu.h"

namespace qb {

class Application;

class BrowseMode {
 public:
  using Binding = qb::Binding<BrowseMode>;

  explicit BrowseMode(Application& app) : app_(app) {}

  // Browse mode's keys, then the menu title by title with its lines.
  static std::span<const Binding> Bindings();

  void DefineMenu();
  void SetMenuOptions();
  [[noreturn]] void Run();
  // One pass of the loop: show the card, read a key, act on it.
  void Step();
  void OpenMenu();
  void DispatchMenuPick();
  // Positions BrowseList on CurrentRecord (or on its last entry when it is not there).
  void RepositionBrowseList();

  const MenuDefinition& definition() const { return definition_; }

 private:
  void EmptyFileCheck();
  void Previous();  // the card before, the last after the first
  void Next();      // the card after, the first after the last
  void AddCards();  // Add mode, then the start's window again when the file is still empty
  void Import();
  void Export();
  void LetterZoom(std::uint8_t letter);
  void Save();
  void RetagNotice();
  void Act(std::uint8_t key, bool extended);

  Application& app_;
  MenuDefinition definition_{};
  bool empty_again_ = false;  // Add ended with no card in the list: EmptyFileCheck after the next display
};

}  // namespace qb
