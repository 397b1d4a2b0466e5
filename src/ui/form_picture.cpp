/*
 * Treats a picture as a mask whose input characters are the places for text, counted from 1, left
 * to right. Counting, lookup and rendering share one test for input characters, so a new one must
 * be added there and in the acceptance switch.
 */
#include "ui/form_picture.h"

namespace qb {

bool IsInputPosition(char picture_char) {
  return picture_char == '!' || picture_char == '*' || picture_char == '#' || picture_char == '@';
}

int InputPositionCount(std::string_view picture) {
  int n = 0;
  for (char c : picture)
    if (IsInputPosition(c)) ++n;
  return n;
}

int InputPositionIndex(std::string_view picture, int k) {
  if (k < 1) return -1;
  // k is counted down at each input position: "(##)" with k = 2 reaches 0 at index 2.
  for (std::size_t i = 0; i < picture.size(); ++i)
    if (IsInputPosition(picture[i]) && --k == 0) return static_cast<int>(i);
  return -1;
}

bool PictureAccepts(char p, std::uint8_t key, std::uint8_t& stored) {
  stored = key;
  switch (p) {
    case '!':
      if (key >= 'a' && key <= 'z') stored = static_cast<std::uint8_t>(key - 'a' + 'A');
      return key >= 32;
    case '*':
      return key >= 32;
    case '#':
      return key == '-' || key == '.' || (key >= '0' && key <= '9') || key == 'E' || key == 'e';
    case '@':
      switch (key) {
        case ' ': case ',': case '.': case ':': case ';':
        case 129: case 132: case 142: case 148: case 153: case 154: case 225:
          return true;
        default:
          return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
      }
    default:
      return false;
  }
}

// Picture "##.##", text "123" and pad "_" give "12.3_"; text beyond the last input position is not
// shown.
std::string RenderPicture(std::string_view picture, std::string_view text, char pad) {
  std::string shown(picture);
  std::size_t k = 0;
  for (char& c : shown) {
    if (!IsInputPosition(c)) continue;
    c = k < text.size() ? text[k] : pad;
    ++k;
  }
  return shown;
}

}  // namespace qb
