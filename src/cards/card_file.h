// CardFile: the card file as one object. card.dat and its eleven indexes (cards/card_indexes.h)
// are kept in step: every card in use has exactly one key in each index, the key that its
// member gives. Every operation here that changes a card changes its keys with it, with the
// store calls, in the order, that the program has always made, so the files come out byte for
// byte as they always have.
//
// A CardFile owns no state besides the observer: it works on the RecordStore it is given
// (which must outlive it) and on the caller's records and lists. It never draws and never
// asks; file failures go through the store's own error report, as for every store call.
//
// Record lists passed in are the caller's: operations that fill one make it afresh (the
// store's scans do that); the caller destroys it. Temporary lists made here are destroyed
// here, also when a fatal error unwinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "cards/card_indexes.h"
#include "cards/card_record.h"
#include "store/record_list.h"
#include "store/record_store.h"

namespace qb {

// Told of each change CardFile makes to a card, after the store calls for it have run. All
// methods do nothing by default; override the ones of interest. An observer must not call
// back into the CardFile that tells it.
class CardFileObserver {
 public:
  virtual ~CardFileObserver() = default;
  // A card was stored as record r (by AddCard, or by AddCardWithoutKeys).
  virtual void CardAdded(RecordNumber, const CardRecord&) {}
  // Record r's card was replaced; `before` is what it was, `after` what it is now.
  virtual void CardReplaced(RecordNumber, const CardRecord& /*before*/, const CardRecord& /*after*/) {}
  // Record r was deleted; the card is the one it held.
  virtual void CardDeleted(RecordNumber, const CardRecord&) {}
  // Record r's tag mark was set; the card carries the new mark.
  virtual void TagChanged(RecordNumber, const CardRecord&) {}
};

class CardFile {
 public:
  // Told (pass, text) as pass 1..11 of the rebuild begins; text is "File k of 11  lname.ndx".
  using PassCallback = std::function<void(int, std::string_view)>;

  // Every file the store creates from now on (the indexes, notepad.dat, the journal, the lists'
  // files) takes card.dat's permission bits, whatever the umask.
  explicit CardFile(RecordStore& store) : store_(store) { store_.SetFileBitsLike(kCardDataFile); }
  CardFile(const CardFile&) = delete;
  CardFile& operator=(const CardFile&) = delete;

  RecordStore& store() { return store_; }

  // At most one observer; null (the default) for none. The observer must outlive its use.
  void SetObserver(CardFileObserver* observer) { observer_ = observer; }

  // ---- Files ----
  // Creates whichever of the thirteen files is missing: card.dat, notepad.dat, then the
  // eleven indexes in table order. Files present are left as they are. True when an index
  // was among the files created.
  bool CreateMissingFiles();
  // The thirteen files checked as they are on disk (store/file_set_check.h): card.dat sound
  // and every index in step with it.
  FileSetFindings Check();
  // Creates card.dat, empty, if it is missing (the import's start); true if it was created.
  bool CreateCardDataIfMissing();
  // Deletes the lists' files a run that was killed left in the folder (RemoveLeftoverListFiles):
  // for a run that holds the folder, at its start. Returns how many.
  int RemoveLeftoverLists();

  // The store learns the eleven indexes now (RecordStore::LearnIndex), so that the first
  // change of a card costs no more than the next. An index that cannot be read is left for
  // its first use to report.
  void LearnIndexes();

  // ---- Cards ----
  // Stores the card at the lowest free record number and inserts its eleven keys (the ten
  // text keys with tag.ndx before phone and address). Returns the record number.
  RecordNumber AddCard(const CardRecord& card);
  // Stores the card in card.dat only, without keys: for the import, which rebuilds the
  // indexes afterwards. Returns the record number.
  RecordNumber AddCardWithoutKeys(const CardRecord& card);
  // Record r held `before` and now holds `after`: the ten text keys of `before` are deleted,
  // those of `after` inserted, then the record rewritten. The tag key is not touched (the
  // card form does not edit the tag mark; SetTag does).
  void ReplaceCard(RecordNumber r, const CardRecord& before, const CardRecord& after);
  // Deletes record r and the eleven keys of `card`, the card that r holds.
  void DeleteCard(RecordNumber r, const CardRecord& card);
  // REQUIRES: card is the card record r holds. Replaces its tag key by `mark` (0 or 1), sets
  // card.TagMark and rewrites the record.
  void SetTag(RecordNumber r, CardRecord& card, std::uint8_t mark);
  // Reads record r into `card`; a number not in use leaves `card` as it was.
  void GetCard(RecordNumber r, CardRecord& card);
  // The card of record r; an all-zero card when r is not in use.
  CardRecord GetCard(RecordNumber r);
  // The highest record number in use in card.dat, 0 when none.
  RecordNumber LastRecordNumber();
  // How many cards card.dat holds.
  std::int32_t CountCards();

  // ---- Lists and scans ----
  // `list` := every record number in use in card.dat, ascending.
  void ListRecords(RecordList& list);
  // `list` := every card, in the key order of `index` (records with equal keys ascending).
  void ListInOrder(CardIndex index, RecordList& list);
  // `list` := the tagged cards, in record order.
  void ListTagged(RecordList& list);
  // `list` := the tagged cards when tagged_only, else every card (by the tag index).
  void ListByTag(bool tagged_only, RecordList& list);
  // `list` := the cards whose key in `index` matches `text` (a ScanIndexRange of the store:
  // kind kMatchPrefix/kMatchInside/kMatchSuffix, position as the store defines it).
  void FindText(CardIndex index, std::string_view text, std::uint8_t kind, std::uint8_t position,
                RecordList& list);
  template <std::size_t N>
  void FindText(CardIndex index, const CountedString<N>& text, std::uint8_t kind, std::uint8_t position,
                RecordList& list) {
    FindText(index, text.view(), kind, position, list);
  }
  // `out` := the cards of `cards` that are tagged, in the order of `cards`.
  void IntersectWithTagged(const RecordList& cards, RecordList& out);

  // ---- Rebuild ----
  // Builds the eleven indexes anew from card.dat: `all` := every record in use; the indexes
  // are created empty (in kRebuildCreateOrder) and filled one pass per index (in
  // kRebuildPassOrder), each pass inserting the key of every card of `all`; then every buffer
  // is written. `card` is left holding the last card read. The files come out as reading each
  // card and inserting its key in every pass makes them; the cards are read once for as many
  // passes as rebuild_key_budget allows, without pushing pages into the pool. `all` is left
  // to the caller. The shared pool is emptied first (RecordStore::EmptySharedPool), so that
  // the fills' pools have its memory.
  void RebuildIndexes(RecordList& all, CardRecord& card, const PassCallback& on_pass);
  // Most memory the rebuild holds keys in: the passes whose keys fit are gathered in one
  // reading of card.dat, the others in further readings. The files are the same for any value.
  std::size_t rebuild_key_budget = kDefaultRebuildKeyBudget;
  // Most memory the trees built at once take (IndexBuilder::BytesFor each); one pass's tree is
  // built whatever it takes.
  std::size_t rebuild_build_budget = kDefaultRebuildBuildBudget;
  static constexpr std::size_t kDefaultRebuildBuildBudget = std::size_t(20) << 20;
  static constexpr std::size_t kDefaultRebuildKeyBudget = std::size_t(16) << 20;

 private:
  RecordStore& store_;
  CardFileObserver* observer_ = nullptr;
};

}  // namespace qb
