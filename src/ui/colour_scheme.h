// ColourScheme: the thirteen screen colours, chosen once for a colour or a monochrome screen.
#pragma once

#include <cstdint>

namespace qb {

class ScreenKit;

struct ColourScheme {
  std::uint8_t FrameColour = 15;
  std::uint8_t CardText = 0, CardBack = 3;
  std::uint8_t ErrorText = 15, ErrorBack = 4;
  std::uint8_t ListingText = 15, ListingBack = 1;
  std::uint8_t TitleText = 14, TitleBack = 1;
  std::uint8_t MessageText = 15, MessageBack = 2;
  std::uint8_t PromptText = 15, PromptBack = 5;
};

// The scheme of the colour column (colour = true) or the monochrome column.
ColourScheme SchemeFor(bool colour);

// The scheme for the kit's screen, its listing colours made the kit's default colours.
ColourScheme ApplyColourScheme(ScreenKit& kit);

}  // namespace qb
