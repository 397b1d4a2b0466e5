// TextOutput: the two settings of the ordinary text output (the teletype writing and
// scrolling of text regions) that Screen Trouble sets for the run. A terminal has no video
// retrace and no display BIOS, so neither changes what reaches the screen; they are kept for
// the run, exactly as last answered, and never saved.
#pragma once

namespace qb {

struct TextOutput {
  // Wait for the display's retrace before each write to video memory (against "snow").
  // Off on the VGA-class adapter that a terminal stands for.
  bool RetraceWait = false;
  // Write text and scroll straight into video memory (true) or through the display BIOS.
  bool DirectVideo = true;
};

}  // namespace qb
