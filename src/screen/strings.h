// Text helpers over PC character-set byte strings: centring, padding, case, stripping,
// numbers to text and back, and words (runs of characters between blanks).
#pragma once

#include <string>
#include <string_view>

namespace qb {

// The text centred in width characters, filled on both sides with fill (longer text is cut).
std::string CentreText(std::string_view text, int width, char fill = ' ');
std::string PadRight(std::string_view text, int width, char fill = ' ');
std::string PadLeft(std::string_view text, int width, char fill = ' ');
std::string UpperCase(std::string_view text);
char UpCase(char c);

enum class StripMode { Left, Right, Both, All };
std::string StripChar(std::string_view text, StripMode mode, char ch = ' ');

std::string IntToText(long value);
// The whole number the text holds (blanks around it allowed); 0 when it is not a number.
long TextToInt(std::string_view text);
std::string RealToText(double value, int decimals);

// Words are separated by one or more of the delimiter characters.
int WordCount(std::string_view text, std::string_view delimiters = " ");
// 1-based position of word n in the text, 0 when there are fewer words.
int WordPosition(std::string_view text, int n, std::string_view delimiters = " ");
std::string CopyWord(std::string_view text, int n, std::string_view delimiters = " ");

}  // namespace qb
