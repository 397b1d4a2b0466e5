// The files of the card file by name: card.dat, notepad.dat, and the eleven index files over
// card.dat with the member of a card that feeds each, its key length and key type, and the
// orders in which the card operations visit them. No other code spells these file names.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "cards/card_record.h"
#include "store/file_set_check.h"

namespace qb {

// The data file of the cards (records of kCardRecordSize bytes) and the note pad's data file.
inline constexpr std::string_view kCardDataFile = "card.dat";
inline constexpr std::string_view kNotePadFile = "notepad.dat";
// The copy of card.dat the import makes before it adds cards.
inline constexpr std::string_view kCardBackupFile = "card.bak";
inline constexpr std::uint16_t kNotePadRecordLength = 744;
// The journal of changes beside the card file (store/change_journal.h); there from a run's
// start to its clean end.
inline constexpr std::string_view kJournalName = "card.jnl";

enum class CardIndex { LName, FName, Company, City, Code, ZipCode, Notes, State, Phone, Addr1, Tag };

struct CardIndexInfo {
  CardIndex index;
  std::string_view file;
  std::uint8_t key_length;
  std::uint8_t key_type;  // 6 counted string compared as text, 1 unsigned byte
};

inline constexpr std::uint8_t kStringKey = 6;
inline constexpr std::uint8_t kByteKey = 1;

// In the order the files are created at start-up.
inline constexpr std::array<CardIndexInfo, 11> kCardIndexes{{
    {CardIndex::LName, "lname.ndx", 26, kStringKey},
    {CardIndex::FName, "fname.ndx", 26, kStringKey},
    {CardIndex::Company, "company.ndx", 36, kStringKey},
    {CardIndex::City, "city.ndx", 21, kStringKey},
    {CardIndex::Code, "code.ndx", 2, kStringKey},
    {CardIndex::ZipCode, "zipcode.ndx", 11, kStringKey},
    {CardIndex::Notes, "notes.ndx", 48, kStringKey},
    {CardIndex::State, "state.ndx", 3, kStringKey},
    {CardIndex::Phone, "phone.ndx", 15, kStringKey},
    {CardIndex::Addr1, "addr1.ndx", 36, kStringKey},
    {CardIndex::Tag, "tag.ndx", 1, kByteKey},
}};

const CardIndexInfo& InfoOf(CardIndex index);
// The index's file name ("lname.ndx", ...).
inline std::string_view FileOf(CardIndex index) { return kCardIndexes[static_cast<std::size_t>(index)].file; }

// The key bytes a card gives an index: the member's whole counted string, or the tag byte.
std::span<const std::uint8_t> KeyOf(const CardRecord& card, CardIndex index);

// The eleven indexes as the file set check sees them: where each key lies in a card's 357
// bytes, in kCardIndexes order.
std::array<IndexedField, 11> CardIndexFields();

// The thirteen files of the card file, card.dat first: the files a change is written to.
inline constexpr std::array<std::string_view, 13> kCardFileNames{
    "card.dat",   "lname.ndx", "fname.ndx", "company.ndx", "city.ndx",  "code.ndx",   "zipcode.ndx",
    "notes.ndx",  "state.ndx", "phone.ndx", "addr1.ndx",   "tag.ndx",   "notepad.dat"};

// Add: the ten text indexes with tag.ndx before phone and address.
inline constexpr std::array<CardIndex, 11> kAddOrder{
    CardIndex::LName, CardIndex::FName,  CardIndex::Company, CardIndex::City,  CardIndex::Code, CardIndex::ZipCode,
    CardIndex::Notes, CardIndex::State,  CardIndex::Tag,     CardIndex::Phone, CardIndex::Addr1};
// The ten text indexes, as edits replace their keys.
inline constexpr std::array<CardIndex, 10> kTextOrder{
    CardIndex::LName, CardIndex::FName, CardIndex::Company, CardIndex::City,  CardIndex::Code,
    CardIndex::ZipCode, CardIndex::Notes, CardIndex::State, CardIndex::Phone, CardIndex::Addr1};
// Delete: the ten text indexes, then tag.ndx.
inline constexpr std::array<CardIndex, 11> kDeleteOrder{
    CardIndex::LName, CardIndex::FName, CardIndex::Company, CardIndex::City,  CardIndex::Code, CardIndex::ZipCode,
    CardIndex::Notes, CardIndex::State, CardIndex::Phone,   CardIndex::Addr1, CardIndex::Tag};

// The index rebuild: the files are created anew in this order, then filled in pass order.
inline constexpr std::array<CardIndex, 11> kRebuildCreateOrder{
    CardIndex::Company, CardIndex::City,  CardIndex::Code,  CardIndex::ZipCode, CardIndex::Notes, CardIndex::Tag,
    CardIndex::LName,   CardIndex::FName, CardIndex::State, CardIndex::Phone,   CardIndex::Addr1};
inline constexpr std::array<CardIndex, 11> kRebuildPassOrder{
    CardIndex::LName, CardIndex::FName,   CardIndex::Company, CardIndex::Addr1, CardIndex::City, CardIndex::State,
    CardIndex::ZipCode, CardIndex::Phone, CardIndex::Notes,   CardIndex::Code,  CardIndex::Tag};

}  // namespace qb
