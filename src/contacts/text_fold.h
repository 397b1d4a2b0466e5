// Text folded for search: the same for every spelling a user may type of it. Letter case is
// folded across scripts (Шостакович and шостакович, MÜLLER and müller, STRASSE and Straße), and
// accents and other marks are taken off (Núñez -> nunez, LEFÈVRE -> lefevre), by ICU.
#pragma once

#include <string>
#include <string_view>

namespace qb {

// The folded form of UTF-8 text (broken UTF-8 is read as Windows-1252 would be shown: each bad
// byte as U+FFFD, which folds to itself).
std::string FoldText(std::string_view utf8);

// The digits of a text, in order ("+44 20 7946-0958" -> "442079460958").
std::string DigitsOf(std::string_view text);

}  // namespace qb
