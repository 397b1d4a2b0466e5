// The import's field choices: the 15 texts of the pick list that asks what each position of an
// import line holds, how a field read for a choice is stored in a card, and the lines that show
// a stored card during the conversion.
//
//   choice  text                card member  capacity  treatment
//   1       "Last Name"         LastName     25
//   2       "First Name"        FirstName    25
//   3       "Company"           Company      35
//   4       "Address 1"         Address1     35
//   5       "Address 2"         Address2     35
//   6       "City"              City         20
//   7       "State"             State        2
//   8       "Zip code"          ZipCode      10        every "-" removed
//   9       "Phone #"           Phone        14        a written ten-digit number (blanks,
//                                                          dots, "+1") as its digits; else
//                                                          every "(", ")" and "-" removed
//   10-12   "Note 1".."Note 3"  Note1..Note3 47
//   13      "Code"              Code         1
//   14      "Not found"         -                      the field is read and skipped
//   15      "Start Conversion"  -                      ends the mapping
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cards/card_record.h"
#include "platform/counted_string.h"

namespace qb {

inline constexpr int kImportChoices = 15;
inline constexpr std::uint8_t kChoiceNotFound = 14;
inline constexpr std::uint8_t kChoiceStartConversion = 15;

using ImportChoiceTexts = std::array<CountedString<60>, kImportChoices>;
ImportChoiceTexts ImportChoiceList();

// Every text member of the card made empty (its length byte 0, the characters left as they
// were) and the tag mark 0, as each import line starts.
void EmptyMembers(CardRecord& card);

// Stores a field read for choice 1..13 into its member: cut to the capacity, then the zip
// code's or phone's punctuation removed. Other choices change nothing.
void StoreImportField(std::uint8_t choice, std::string_view text, CardRecord& card);

// The eight lines that show a stored card (the last one empty), with the phone and zip code
// punctuated for the eye; the card itself is not changed.
std::array<std::string, 8> ImportedCardLines(const CardRecord& card);

}  // namespace qb
