// PrintQueue: a queue of the print system (CUPS), reached by name through libcups: its state
// asked of the scheduler, and jobs sent to it raw, one job per print run. Nothing is written
// on the terminal: libcups is never let ask for a password.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qb {

enum class QueueState {
  kReady,     // idle or printing, and accepting jobs
  kOffLine,   // no such queue, stopped (disabled), refusing jobs, or no scheduler to ask
  kPaperOut,  // a reason such as "media-empty" or "media-needed"
  kError,     // the scheduler answered with something that cannot be judged
};

// What the scheduler says of queue `name` now.
QueueState QueryQueue(std::string_view name);

// The state a queue's attributes give: printer-state (3 idle, 4 processing, 5 stopped, 0 when
// the answer had none), printer-is-accepting-jobs and the printer-state-reasons keywords.
// Stopped, refusing jobs, "paused..." or "offline..." is off line; otherwise "media-empty..." or
// "media-needed..." is paper out; no state and nothing else is an error.
QueueState StateOfQueue(int printer_state, bool accepting_jobs, const std::vector<std::string>& reasons);

// One raw job on a queue. Start opens it, Write streams bytes into it, Finish closes the
// document and says whether the scheduler took the job. A job dropped without Finish is cancelled.
class PrintQueueJob {
 public:
  PrintQueueJob() = default;
  ~PrintQueueJob();
  PrintQueueJob(const PrintQueueJob&) = delete;
  PrintQueueJob& operator=(const PrintQueueJob&) = delete;

  bool Start(std::string_view queue, std::string_view title);
  bool Write(std::string_view bytes);
  bool Finish();
  // Cancels a started job; nothing is printed.
  void Cancel();
  bool started() const { return job_id_ != 0; }

 private:
  void Release();

  void* http_ = nullptr;  // http_t*, kept out of this header
  std::string queue_;
  int job_id_ = 0;
  bool failed_ = false;
};

}  // namespace qb
