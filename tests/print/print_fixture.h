// Printing on its own over a fresh card file in a folder of its own, for the print runs: the
// engines an application would hand it, cards added through the card file with all their index
// keys, printer ports set to files, what the screen showed caught while keys were awaited.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_indexes.h"
#include "print/print_context.h"
#include "print/printing.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "store/record_store.h"
#include "support/card.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace qb::test {

// Lines joined with CR LF, each ended by it.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The engines and state an application hands printing, and printing over them. Passes for the
// PrintContext wherever one is asked for.
struct PrintRig {
  explicit PrintRig(ScreenKit& screen_kit)
      : kit(screen_kit),
        util(screen_kit),
        cardfile(store),
        forms(screen_kit),
        input(screen_kit),
        context{{kit, util, input, colours}, forms, cardfile, {state.CurrentCard, state.SavedRecord}},
        printing(context) {}
  PrintRig(const PrintRig&) = delete;
  PrintRig& operator=(const PrintRig&) = delete;

  operator PrintContext&() { return context; }
  void ChooseColourScheme() { context.ChooseColourScheme(); }
  const ColourScheme& scheme() const { return colours; }

  // Every card untagged, as Tagging's "remove all tags" over the browse list leaves them.
  void UntagAll() {
    CardList all = cardfile.NewList();
    cardfile.ListInOrder(CardIndex::LName, all);
    for (RecordNumber r : all) {
      cardfile.GetCard(r, state.CurrentCard);
      cardfile.SetTag(r, state.CurrentCard, 0);
    }
  }

  ScreenKit& kit;
  Utilities util;
  RecordStore store;
  CardFile cardfile;
  FormEngine forms;
  LineInput input;
  struct {
    CardRecord CurrentCard;
    RecordNumber SavedRecord = 0;
  } state;
  ColourScheme colours;
  PrintContext context;
  Printing printing;
};

class PrintFixture : public ::testing::Test {
 protected:
  PrintFixture() : kit_(term_), app_(kit_) {
    app_.ChooseColourScheme();
    app_.cardfile.SetMaxOpenFiles(4);
    app_.cardfile.CreateMissingFiles();
    for (const char* v : {"QB_LPT1", "QB_LPT2", "QB_LPT3"}) ::unsetenv(v);
    term_.SetPresentHook([this](const CellBuffer& cells) {
      std::string screen;
      for (int y = 1; y <= 25; ++y) screen += HeadlessTerminal::LineOf(cells, y) + "\n";
      shown_.push_back(std::move(screen));
    });
  }
  ~PrintFixture() override {
    for (const char* v : {"QB_LPT1", "QB_LPT2", "QB_LPT3"}) ::unsetenv(v);
    app_.cardfile.FlushAll();
    app_.cardfile.CloseAll();
  }

  RecordNumber Add(const Card& card) { return app_.cardfile.AddCard(card); }

  // Printer port n writes into the file `name` of the folder.
  void SetPort(int n, const std::string& name) {
    ::setenv(("QB_LPT" + std::to_string(n)).c_str(), (dir_.path() / name).c_str(), 1);
  }

  // Runs the output of Print menu line `pick` (1-3 labels A, B and shipping, 4 and 5 business
  // and small envelopes, 6 and 7 detailed and compressed reports); the script must be used up
  // by then.
  void Run(int pick) {
    switch (pick) {
      case 1: app_.printing.Labels(LabelSize::kA); break;
      case 2: app_.printing.Labels(LabelSize::kB); break;
      case 3: app_.printing.Labels(LabelSize::kShipping); break;
      case 4: app_.printing.Envelopes(EnvelopeSize::kBusiness); break;
      case 5: app_.printing.Envelopes(EnvelopeSize::kSmall); break;
      case 6: app_.printing.Report(ReportKind::kDetailed); break;
      case 7: app_.printing.Report(ReportKind::kCompressed); break;
      default: FAIL() << "no Print menu line " << pick;
    }
    EXPECT_TRUE(term_.ScriptDone()) << "keys left over";
    EXPECT_EQ(kit_.OpenWindowCount(), 0);
  }

  // Presses Space n times (moving a choice bar on) then Enter.
  HeadlessTerminal& Pick(int entry) {
    for (int i = 1; i < entry; ++i) term_.Key(' ');
    return term_.Key(13);
  }

  // True when any screen shown while keys were awaited held the text.
  bool Shown(const std::string& text) const {
    for (const std::string& s : shown_)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  TempDir dir_;
  HeadlessTerminal term_;
  ScreenKit kit_;
  PrintRig app_;
  std::vector<std::string> shown_;
};

}  // namespace qb::test
