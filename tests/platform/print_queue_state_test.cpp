// The state of a print queue as its attributes give it: what the Print menu's printer check
// shows for a queue that is ready, stopped, refusing jobs or out of paper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/print_queue.h"

namespace qb {
namespace {

struct StateCase {
  const char* what;
  int printer_state;
  bool accepting;
  std::vector<std::string> reasons;
  QueueState expected;
};

TEST(PrintQueueState, AttributesGiveTheState) {
  const StateCase cases[] = {
      {"idle", 3, true, {"none"}, QueueState::kReady},
      {"printing", 4, true, {}, QueueState::kReady},
      {"stopped (cupsdisable)", 5, true, {"paused"}, QueueState::kOffLine},
      {"stopped, no reason", 5, true, {}, QueueState::kOffLine},
      {"refusing jobs (cupsreject)", 3, false, {}, QueueState::kOffLine},
      {"out of paper", 3, true, {"media-empty-error"}, QueueState::kPaperOut},
      {"asks for paper", 4, true, {"toner-low-report", "media-needed"}, QueueState::kPaperOut},
      {"out of paper and stopped", 5, true, {"media-empty"}, QueueState::kOffLine},
      {"printer off line", 3, true, {"offline-report"}, QueueState::kOffLine},
      {"paper out, then off line", 3, true, {"media-empty", "offline-report"}, QueueState::kOffLine},
      {"no state in the answer", 0, true, {}, QueueState::kError},
      {"no state, refusing jobs", 0, false, {}, QueueState::kOffLine},
  };
  for (const StateCase& c : cases) {
    EXPECT_EQ(StateOfQueue(c.printer_state, c.accepting, c.reasons), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace qb
