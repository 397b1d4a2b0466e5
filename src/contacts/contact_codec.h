// The record of a commit of the contact store, kept in the store until the card file holds
// the same change: the rows the change replaced, so that it can be undone when the card file
// did not reach it. Encoded as bytes for the store's setting table.
//
// Encoding: a version byte (1), then the fields below in order; a number as an unsigned
// LEB128, a text as its byte count then its bytes, a card as a presence byte then its 357
// bytes, a hash as a presence byte then the number, a list as its count then its entries.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact_store.h"

namespace qb {

struct UndoRecord {
  // The card images of one record of the change, by their hashes (CardHash): the card the
  // store held for it before (none: no contact held it), and the card the change stored (none
  // and not removed: unknown).
  struct Images {
    std::optional<std::uint64_t> before;
    std::optional<std::uint64_t> after;
    bool removed = false;  // the change deleted the record's card
  };
  std::set<std::string> uids;              // every UID the change touched
  std::map<RecordNumber, Images> images;   // every record it touched
  std::vector<StoredContact> previous;     // the contacts of those UIDs and records before it
  bool vdir_captured = false;              // the change set the vdir; it was vdir_before
  std::string vdir_before;
};

// A hash of the card's 357 bytes (64-bit FNV-1a), the same in every build.
std::uint64_t CardHash(const CardRecord& card);

std::string EncodeUndo(const UndoRecord& undo);
// False when `bytes` are not an undo record.
bool DecodeUndo(std::string_view bytes, UndoRecord& undo);

}  // namespace qb
