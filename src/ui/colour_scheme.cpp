/*
 * Picks the run's colours: the struct's own defaults for a colour screen, or a full set of
 * replacements for a monochrome one.
 */
#include "ui/colour_scheme.h"

#include "screen/screen_kit.h"

namespace qb {

ColourScheme SchemeFor(bool colour) {
  if (colour) return ColourScheme{};
  // Starts from the colour defaults, so a member not assigned below would keep its colour value.
  ColourScheme m;
  m.FrameColour = 15;
  m.CardText = 7;    m.CardBack = 0;
  m.ErrorText = 0;   m.ErrorBack = 7;
  m.ListingText = 0; m.ListingBack = 7;
  m.TitleText = 15;  m.TitleBack = 0;
  m.MessageText = 0; m.MessageBack = 7;
  m.PromptText = 0;  m.PromptBack = 7;
  return m;
}

}  // namespace qb

namespace qb {

ColourScheme ApplyColourScheme(ScreenKit& kit) {
  const ColourScheme scheme = SchemeFor(kit.IsColourScreen());
  kit.SetDefaultColours(scheme.ListingText, scheme.ListingBack);
  return scheme;
}

}  // namespace qb
