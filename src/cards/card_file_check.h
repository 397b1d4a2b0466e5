// CardFileCheck: the thirteen files of a card file verified against their formats and against
// each other, read straight from the disk (never through the page pool, so damage is found
// instead of ending the program, and a running copy of the program is not disturbed).
//
// What is verified, each fault one Problem:
//   data files   (card.dat, notepad.dat) whole pages; the header's version, kind, record
//                length and layout fields; the bitmap last in the file; no bit set past the
//                data pages; the last record number and the lowest free number the bitmap gives
//   cards        every counted string within its capacity, the tag mark 0 or 1
//   each index   whole pages; the header's version, kind, key length and key type; root and
//                leaf numbers inside the node pages; every node reached once from the root,
//                of the right type for its level, its entry count within capacity, its keys
//                in order and within its parent's bounds; the chains of every level (leaf
//                chain from the first to the last leaf); the bitmap marking exactly the nodes
//                of the tree; lowest free number
//   in step      exactly one key per card in use in each index, under the card's member (the
//                tag byte for tag.ndx) and its record number; no key for a free number
//   the journal  no change left unfinished in card.jnl by a run that ended in the middle of
//                writing it (the next run that changes the card file completes it)
//
// The overflow files of record lists ("xxx?????.LRF") are not part of the card file: one left
// by a killed run is no problem, and the next run that holds the folder deletes it.
//
// Keys are compared as the index compares them: a counted string by its length and characters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "store/record_list.h"

namespace qb {

struct CardFileProblem {
  std::string file;  // the file the problem is in ("card.dat", "lname.ndx")
  std::string text;  // what is wrong, without the file name
  std::string Line() const { return file + ": " + text; }
};

struct CardFileCheckResult {
  std::vector<CardFileProblem> problems;
  std::int32_t cards = 0;         // cards in use by card.dat's bitmap (as far as it is readable)
  bool data_file_sound = false;   // card.dat's header, bitmap and cards have no problem
  bool notepad_sound = false;     // notepad.dat's header and bitmap have no problem
  bool indexes_sound = false;     // every index is sound and in step with card.dat
  bool ok() const { return problems.empty(); }
};

// The cards that can be read from a card.dat, sound or not: the records its bitmap marks in
// use, or, when the header cannot be trusted, those a bitmap found on the last page marks, or
// when none can be trusted, every record slot holding a card that looks whole (lengths within
// capacity, a tag mark of 0 or 1, not all zero). In record order.
struct RecoveredCards {
  std::int64_t cards = 0;             // the cards handed on
  std::int32_t slots_unreadable = 0;  // slots skipped because they hold no whole card
  bool bitmap_lost = false;  // no bitmap could be trusted: every whole card was taken
};

class CardFileCheck {
 public:
  // Told (done, total) as the cards are checked against the indexes.
  using Progress = std::function<void(std::int64_t, std::int64_t)>;

  // Works on the files of `folder`.
  explicit CardFileCheck(std::string folder = ".") : folder_(std::move(folder)) {}

  // While the program runs its journal is in use: set false then, and it is not looked at.
  bool journal_is_left = true;

  CardFileCheckResult Run(const Progress& progress = {}) const;

  // The readable cards of card.dat (see RecoveredCards), each handed to `each` as it is read.
  RecoveredCards RecoverCards(const std::function<void(const CardRecord&)>& each) const;

 private:
  std::string folder_;
};

}  // namespace qb
