// The 80x25 text screen as cells of a PC character-set byte and a PC attribute byte
// (foreground in bits 0-3, background in bits 4-6, blink in bit 7), and the cursor state.
#pragma once

#include <array>
#include <cstdint>

namespace qb {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenLines = 25;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Attribute byte of a foreground on a background 0..7: the colour is the foreground's low four
// bits, and a foreground above 15 blinks (colour + 16 or colour + 128 alike).
constexpr std::uint8_t MakeAttr(int fg, int bg) {
  return static_cast<std::uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | (fg > 15 ? 0x80 : 0));
}

class CellBuffer {
 public:
  // Columns 1..80, lines 1..25.
  Cell& at(int x, int y) { return cells_[(y - 1) * kScreenCols + (x - 1)]; }
  const Cell& at(int x, int y) const { return cells_[(y - 1) * kScreenCols + (x - 1)]; }
  static bool Inside(int x, int y) { return x >= 1 && x <= kScreenCols && y >= 1 && y <= kScreenLines; }
  bool operator==(const CellBuffer&) const = default;

 private:
  std::array<Cell, kScreenCols * kScreenLines> cells_{};
};

// The hardware cursor: position and the scan lines of its shape.
struct CursorState {
  int x = 1, y = 1;
  std::uint8_t start = 6, end = 7;  // scan lines
  bool hidden = false;
  bool operator==(const CursorState&) const = default;
};

}  // namespace qb
