/*
 * Holds a list's descriptor and passes walks and edits to the store, which works on it. Exactly
 * one object owns a descriptor, so a move hands it over and leaves the source empty. Edits drop
 * the in-step mark before they reach the store, so the mark is gone even if the store call throws.
 */
#include "cards/card_list.h"

#include <utility>

#include "store/record_store.h"

namespace qb {

CardList::~CardList() {
  try {
    store_->DestroyList(list_);
  } catch (...) {
    // Already ending through a fatal error: the file is left behind.
  }
}

CardList::CardList(CardList&& other) noexcept
    : store_(other.store_),
      list_(other.list_),
      in_step_index_(other.in_step_index_),
      in_step_changes_(other.in_step_changes_) {
  // Resets the source to an empty list, so that its destructor does not destroy the one now held
  // here.
  CreateList(other.list_);
  other.Forget();
}

CardList& CardList::operator=(CardList&& other) noexcept {
  if (this == &other) return *this;
  try {
    store_->DestroyList(list_);
  } catch (...) {
  }
  store_ = other.store_;
  list_ = other.list_;
  in_step_index_ = other.in_step_index_;
  in_step_changes_ = other.in_step_changes_;
  CreateList(other.list_);
  other.Forget();
  return *this;
}

RecordNumber CardList::First() { return store_->FirstInList(list_); }
RecordNumber CardList::Next() { return store_->NextInList(list_); }
RecordNumber CardList::Prev() { return store_->PrevInList(list_); }
RecordNumber CardList::Last() { return store_->LastInList(list_); }

RecordNumber CardList::Find(RecordNumber r) {
  // Moves the position even when r is missing; among duplicates it stops at the first.
  RecordNumber at = First();
  while (at != r && at != 0) at = Next();
  return at;
}

void CardList::Add(RecordNumber r) {
  Forget();
  store_->AddToList(r, list_);
}
void CardList::DeleteCurrent() {
  Forget();
  store_->DeleteCurrentFromList(list_);
}
void CardList::Clear() {
  Forget();
  store_->DestroyList(list_);
}

std::vector<RecordNumber> CardList::Numbers() {
  std::vector<RecordNumber> out;
  out.reserve(static_cast<std::size_t>(Size()));
  for (RecordNumber r : *this) out.push_back(r);
  return out;
}

}  // namespace qb
