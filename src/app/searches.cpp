/*
 * Scans card indexes for typed text and hands the cards found to search mode. The one-text
 * searches are rows of settings for RunTextSearch; the name search, the code-and-note search and
 * the tagged listing go through the same stages themselves. Begin must come first, since Present
 * falls back on the SavedRecord it stores. A cancelled input returns before Present, while
 * CurrentRecord is still untouched.
 */
#include "app/searches.h"

#include <span>

#include "app/application.h"
#include "ui/message_box.h"
#include "ui/yes_no_question.h"

namespace qb {
namespace {

constexpr std::uint8_t kAnywhere = 0;  // ScanIndexRange position: the text anywhere in the key
constexpr std::uint8_t kFromFirst = 1; // the key's first characters are the text (empty: all)

}  // namespace

void Searches::Begin() {
  AppState& st = app_.state;
  st.SavedRecord = st.CurrentRecord;
  app_.forms.Last_Key = 0;
  st.SearchList.Clear();
}

void Searches::PromptOverForm(std::string_view prompt) {
  // Only the card buffer is emptied, before the fields are drawn so that they appear blank;
  // CurrentRecord keeps its number.
  app_.state.CurrentCard.Clear();
  app_.forms.Display_All_Fields();
  app_.screen.Prompt(prompt);
}

template <std::size_t N>
bool Searches::ReadText(int x, int y, int length, CountedString<N>& text) {
  LineInput& in = app_.input;
  in.ReadLineUpper(x, y, length, "", 0, text);
  return !IsCancel(in.InputLastKey);
}

// A cancel also sets tagged_only to false, so callers must test the return value first: it alone
// tells No from cancelled.
bool Searches::AskTaggedOnly(bool& tagged_only) {
  const YesNo answer = AskYesNo(app_.dialogue, {17, 10, 63, 14, 18, 12}, "Limit search to Tagged Cards only? ");
  tagged_only = answer == YesNo::kYes;
  return answer != YesNo::kCancelled;
}

// The order comes from the first list given to Intersect, here every card in last-name order. If
// that order is 7, 3, 5 and the matches are 3 and 7, SearchList becomes 7, 3.
void Searches::ListInLastNameOrder(const CardList& matches, bool tagged_only) {
  CardFile& cards = app_.cardfile;
  CardList all = cards.NewList();
  cards.ListInOrder(CardIndex::LName, all);
  if (!tagged_only) {
    cards.Intersect(all, matches, app_.state.SearchList);
    return;
  }
  // A list of its own is needed because the intersection empties its output before reading its
  // inputs.
  CardList kept = cards.NewList();
  cards.IntersectWithTagged(matches, kept);
  cards.Intersect(all, kept, app_.state.SearchList);
}

void Searches::Present(bool missing_text, const Box& box, const std::string& message, const std::string& listing) {
  AppState& st = app_.state;
  // First gives 0 for an empty list, so this one assignment both picks the card to show and tells
  // whether there is one.
  st.CurrentRecord = st.SearchList.First();
  if (st.CurrentRecord == 0 || missing_text) {
    const ColourScheme& s = app_.scheme();
    ShowMessage(app_.dialogue, {box.x1, box.y1, box.x2, box.y2, s.ErrorText, s.ErrorBack, {{12, message}}, 10000});
    st.CurrentRecord = st.SavedRecord;
    app_.screen.ShowTagMark();
    return;
  }
  mode_.ShowCountLine(listing);
  mode_.Run();
  app_.browse.RepositionBrowseList();
}

void Searches::RunTextSearch(const TextSearch& search) {
  Begin();
  ClearedAtEnd release(app_.state.SearchList);
  // Room for the longest length a caller passes, the 47 of the note search.
  CountedString<47> text;
  PromptOverForm(search.prompt);
  if (!ReadText(search.x, search.y, search.length, text)) return;
  {
    // The inner block ends the work list's life before Present, so it is not held while the user
    // pages through the result.
    CardList matches = app_.cardfile.NewList();
    app_.cardfile.FindText(search.index, text, search.kind, kAnywhere, matches);
    bool tagged_only = false;
    if (!AskTaggedOnly(tagged_only)) return;
    ListInLastNameOrder(matches, tagged_only);
  }
  // With DENVER typed in the city search, the count is followed by " Matches.  Listing by City of
  // DENVER"; without a match the window says "Sorry, DENVER was not found!".
  std::string listing(search.listing);
  if (search.listing_shows_text) listing += text.str();
  // An empty text is not turned away earlier: the scan and the tagged question still take place,
  // and only here does it become not found, for the searches that set empty_is_not_found.
  Present(search.empty_is_not_found && text.empty(), search.not_found,
          std::string(search.before) + text.str() + std::string(search.after), listing);
}

void Searches::SearchByCompany() {
  RunTextSearch({"Enter the Company name to recall: ", 23, 11, 35, CardIndex::Company, kMatchPrefix, false,
                 " Matches.  Listing by Company ", false, {10, 10, 70, 14}, "Sorry, ", " was not found!"});
}

void Searches::SearchByCity() {
  RunTextSearch({"Enter the City to recall: ", 23, 15, 20, CardIndex::City, kMatchPrefix, true,
                 " Matches.  Listing by City of ", true, {10, 10, 70, 14}, "Sorry, ", " was not found!"});
}

void Searches::SearchByState() {
  RunTextSearch({"Enter the State to recall: ", 50, 15, 2, CardIndex::State, kMatchPrefix, false,
                 " Matches.  Listing by State of ", true, {20, 10, 60, 14}, "Sorry, ", " was not found!"});
}

void Searches::SearchByZip() {
  RunTextSearch({"Enter the Zip Code to recall: ", 60, 15, 5, CardIndex::ZipCode, kMatchPrefix, false,
                 " Matches.  Listing by Zip ", true, {20, 10, 60, 14}, "Sorry, ", " was not found!"});
}

void Searches::SearchByCode() {
  RunTextSearch({"Enter the Code to recall: ", 56, 10, 1, CardIndex::Code, kMatchPrefix, false,
                 " Matches.  Listing by Code ", true, {20, 10, 60, 14}, "Sorry, ", " was not found!"});
}

void Searches::SearchByNote() {
  RunTextSearch({"Enter Note string to recall: ", 23, 17, 47, CardIndex::Notes, kMatchInside, true,
                 " Matches.  Listing by Notes", false, {8, 10, 72, 14}, "", " not found!"});
}

void Searches::SearchByAreaCode() {
  RunTextSearch({"Enter Area Code # to recall: ", 57, 9, 3, CardIndex::Phone, kMatchPrefix, true,
                 " Matches.  Listing by Area Code", false, {8, 10, 72, 14}, "Area Code # ", " not found!"});
}

void Searches::SearchByAddress() {
  RunTextSearch({"Enter Address to recall: ", 23, 13, 35, CardIndex::Addr1, kMatchInside, true,
                 " Matches.  Listing by Address", false, {8, 10, 72, 14}, "", " not found!"});
}

void Searches::SearchByName() {
  AppState& st = app_.state;
  CardFile& cards = app_.cardfile;
  Begin();
  ClearedAtEnd release(st.SearchList);
  CountedString<25> first, last;
  PromptOverForm("Enter the name to recall: ");
  if (!ReadText(23, 9, 25, first) || !ReadText(23, 10, 25, last)) return;
  {
    CardList firsts = cards.NewList(), lasts = cards.NewList(), both = cards.NewList();
    // With an empty first name, kFromFirst takes all the keys, so a last name alone is enough.
    cards.FindText(CardIndex::FName, first, kMatchInside, kFromFirst, firsts);
    if (last.empty()) {
      // No last name: every card of the last-name index is a match, so the cards kept are
      // those of `firsts` that have a key there.
      cards.KeepIndexed(firsts, CardIndex::LName, both);
    } else {
      cards.FindText(CardIndex::LName, last, kMatchInside, kFromFirst, lasts);
      // The first names go first because Intersect keeps the order of its first list, and this
      // search does not pass through ListInLastNameOrder.
      cards.Intersect(firsts, lasts, both);
    }
    bool tagged_only = false;
    if (!AskTaggedOnly(tagged_only)) return;
    // Kept in first-name order.
    if (tagged_only) {
      cards.IntersectWithTagged(both, st.SearchList);
    } else {
      cards.Copy(both, st.SearchList);
    }
  }
  Present(false, {5, 10, 75, 14}, "Sorry, " + first.str() + " " + last.str() + " not found",
          " Matches.  Listing by Name ");
}

void Searches::SearchByCodeAndNote() {
  AppState& st = app_.state;
  CardFile& cards = app_.cardfile;
  Begin();
  ClearedAtEnd release(st.SearchList);
  CountedString<1> code;
  CountedString<47> note;
  PromptOverForm("Enter the Search Strings to recall: ");
  if (!ReadText(56, 10, 1, code) || !ReadText(23, 17, 47, note)) return;
  {
    CardList codes = cards.NewList(), matches = cards.NewList();
    cards.FindText(CardIndex::Code, code, kMatchInside, kFromFirst, codes);
    if (note.empty()) {
      // An empty note sets no condition, so the cards found by code stand alone.
      cards.Copy(codes, matches);
    } else {
      CardList notes = cards.NewList();
      cards.FindText(CardIndex::Notes, note, kMatchInside, kAnywhere, notes);
      cards.Intersect(codes, notes, matches);
    }
    bool tagged_only = false;
    if (!AskTaggedOnly(tagged_only)) return;
    ListInLastNameOrder(matches, tagged_only);
  }
  Present(false, {5, 10, 75, 14}, "Sorry, your search string was not found!",
          " Matches.  Listing by Combination Search");
}

void Searches::ListTaggedCards() {
  AppState& st = app_.state;
  CardFile& cards = app_.cardfile;
  Begin();
  ClearedAtEnd release(st.SearchList);
  {
    CardList tagged = cards.NewList(), all = cards.NewList();
    cards.ListTagged(tagged);
    cards.ListInOrder(CardIndex::LName, all);
    // Putting the last-name list first gives its order; the tagged list by itself follows the tag
    // index.
    cards.Intersect(all, tagged, st.SearchList);
  }
  Present(false, {20, 10, 60, 14}, "Sorry, but no cards are Tagged!", " Matches. Listing all Tagged cards");
}

}  // namespace qb
