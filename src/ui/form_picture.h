// Form pictures: which characters of a field's picture are input positions, what each accepts,
// and how a text is shown through a picture. Four picture characters take input:
//   "!"  any code 32..255, letters a..z stored in capitals
//   "*"  any code 32..255, stored as typed
//   "#"  - . 0..9 E e
//   "@"  blank , . : ; A..Z a..z and the PC codes 129 132 142 148 153 154 225 (umlauts, sharp s)
// Every other character is a literal: shown as it stands, never stored, skipped by the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qb {

bool IsInputPosition(char picture_char);
// Number of input positions in the picture.
int InputPositionCount(std::string_view picture);
// 0-based index in the picture of the k-th (1-based) input position; -1 when there is none.
int InputPositionIndex(std::string_view picture, int k);
// The key as the picture character p stores it ("!" upper-cases a..z); false when p refuses it.
bool PictureAccepts(char p, std::uint8_t key, std::uint8_t& stored);
// The picture with its k-th input position showing the k-th character of text, or pad where the
// text is shorter; exactly as long as the picture.
std::string RenderPicture(std::string_view picture, std::string_view text, char pad);

}  // namespace qb
