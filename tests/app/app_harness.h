// Test support for the whole application on the headless terminal: a run in a fresh folder,
// typing a card into the card form, reading the card on screen, and checking the card files
// (every index holds exactly one key per card, under the card's values).
#pragma once

#include <string>
#include <vector>

#include "cards/card_record.h"
#include "screen/headless_terminal.h"
#include "store/record_list.h"
#include "support/card.h"
#include "support/card_folder.h"

namespace qb::test {

// Keys that type the card's members into an empty card form in the order the form visits them
// (first, last, company, phone, code, address, city, state, zip, notes) and end it with F10:
// fields that fill up advance by themselves, the others take an Enter. The tag is not typed.
void TypeCard(HeadlessTerminal& term, const Card& card, bool save = true);

// Runs the application on term until the script ends; returns the exit code.
int RunApp(HeadlessTerminal& term);

// Empty when every index holds exactly one key per card, equal to the card's member; else a
// description of the first fault found.
std::string CheckIndexes();

// The last names in BrowseList order as lname.ndx gives them.
std::vector<std::string> LastNamesInIndexOrder();

// Text of line y of what was presented, without trailing blanks.
std::string Trimmed(const HeadlessTerminal& term, int y);
std::string FieldText(const HeadlessTerminal& term, int x, int y, int width);

}  // namespace qb::test
