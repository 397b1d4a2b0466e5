// Dialogue: what a dialogue on the screen works with: the screen kit, the utilities (beeps,
// the keyboard), line input, and the colour scheme of the run. A bundle of references that
// its owner keeps alive; the scheme is the owner's, so choosing it again is seen by everyone.
#pragma once

#include "screen/screen_kit.h"
#include "ui/colour_scheme.h"
#include "ui/line_input.h"
#include "ui/utilities.h"

namespace qb {

struct Dialogue {
  ScreenKit& kit;
  Utilities& util;
  LineInput& input;
  ColourScheme& colours;

  const ColourScheme& scheme() const { return colours; }
  // The scheme chosen again for the screen; its listing colours become the default colours.
  void ChooseColourScheme() { colours = ApplyColourScheme(kit); }
};

}  // namespace qb
