// The key codes ReadKeyCode gives that the engines and the program act on by name: ordinary
// keys below 128, extended keys (LastKeyExtended) from 128 on, mouse moves and buttons among them.
#pragma once

#include <cstdint>

namespace qb::keys {

inline constexpr std::uint8_t kCtrlD = 4, kCtrlE = 5, kCtrlQ = 17, kCtrlR = 18, kCtrlS = 19, kCtrlT = 20;
inline constexpr std::uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27, kSpace = 32;
inline constexpr std::uint8_t kMouseUp = 128, kMouseDown = 129, kMouseLeft = 130, kMouseRight = 131;
inline constexpr std::uint8_t kRightButton = 132, kLeftButton = 133, kShiftTab = 143;
inline constexpr std::uint8_t kAltE = 146, kAltU = 150, kAltP = 153, kAltA = 158, kAltS = 159, kAltD = 160;
inline constexpr std::uint8_t kF1 = 187, kF2 = 188, kF3 = 189, kF5 = 191, kF6 = 192, kF10 = 196;
inline constexpr std::uint8_t kHome = 199, kUp = 200, kPgUp = 201, kLeft = 203, kRight = 205, kEnd = 207;
inline constexpr std::uint8_t kDown = 208, kPgDn = 209, kIns = 210, kDel = 211;
inline constexpr std::uint8_t kCtrlLeft = 243, kCtrlRight = 244, kCtrlEnd = 245, kCtrlHome = 247;

}  // namespace qb::keys
