/*
 * Asks the scheduler for a queue's state and streams raw jobs to it. A query is one IPP request
 * whose attributes StateOfQueue turns into a QueueState. A job runs through Start, any number of
 * Write calls and Finish, sharing one connection, the job's id and a failure flag; a failed write
 * makes Finish cancel the job.
 */
#include "platform/print_queue.h"

#include <cups/cups.h>

#include <cstring>
#include <string>

namespace qb {
namespace {

// libcups asks for a password on the terminal by default; a print run must never write there.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// The static initialiser sets the callback on the first call only, so each entry point can call
// this freely.
void Quiet() {
  static const bool done = [] {
    cupsSetPasswordCB2(NoPassword, nullptr);
    return true;
  }();
  (void)done;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

QueueState QueryQueue(std::string_view name) {
  Quiet();
  // The name becomes one part of the path in the printer's URI, so an empty name or one with a
  // slash cannot name a queue and is answered without asking.
  if (name.empty() || name.find('/') != std::string_view::npos) return QueueState::kOffLine;
  const std::string queue(name);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kWanted[] = {"printer-state", "printer-state-reasons",
                                        "printer-is-accepting-jobs"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                kWanted);
  // cupsDoRequest frees the request, which leaves only the response to delete here.
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (response == nullptr) return QueueState::kOffLine;  // no scheduler, or no such queue
  QueueState state = QueueState::kOffLine;
  // IPP success codes end at this value; with a higher one, such as that for a queue not found,
  // the state stays off line.
  if (ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
    ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    const int printer_state = a == nullptr ? 0 : ippGetInteger(a, 0);
    a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    // A missing attribute counts as accepting, so that its absence alone does not put the queue
    // off line.
    const bool accepting = a == nullptr || ippGetBoolean(a, 0);
    std::vector<std::string> reasons;
    a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD);
    for (int i = 0; a != nullptr && i < ippGetCount(a); ++i) {
      if (const char* reason = ippGetString(a, i, nullptr)) reasons.emplace_back(reason);
    }
    state = StateOfQueue(printer_state, accepting, reasons);
  }
  ippDelete(response);
  return state;
}

// Reasons are matched by prefix because IPP adds a severity, as in "media-empty-warning". Off line
// wins in whatever order they come: an idle queue with "media-empty" and then "paused" goes from
// ready to paper out to off line, and a later media reason changes nothing, as it replaces only
// ready.
QueueState StateOfQueue(int printer_state, bool accepting_jobs, const std::vector<std::string>& reasons) {
  // No printer-state (0) is an answer that cannot be judged, unless more says off line.
  QueueState state = printer_state == 0 ? QueueState::kError : QueueState::kReady;
  if (printer_state == IPP_PSTATE_STOPPED || !accepting_jobs) state = QueueState::kOffLine;
  for (const std::string& r : reasons) {
    if (StartsWith(r, "media-empty") || StartsWith(r, "media-needed")) {
      if (state == QueueState::kReady) state = QueueState::kPaperOut;
    } else if (StartsWith(r, "paused") || StartsWith(r, "offline")) {
      state = QueueState::kOffLine;
    }
  }
  return state;
}

PrintQueueJob::~PrintQueueJob() { Cancel(); }

bool PrintQueueJob::Start(std::string_view queue, std::string_view title) {
  Quiet();
  Cancel();
  failed_ = false;
  queue_ = std::string(queue);
  // The job has its own connection because the document's request stays open from Start to Finish;
  // the timeout is 30000 milliseconds.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              30000, nullptr);
  if (http == nullptr) {
    failed_ = true;
    return false;
  }
  http_ = http;
  const std::string name(title);
  job_id_ = cupsCreateJob(http, queue_.c_str(), name.c_str(), 0, nullptr);
  // An id of 0 means that no job was made, so there is only the connection to close; when starting
  // the document fails below, the job exists and must be cancelled.
  if (job_id_ == 0) {
    Release();
    failed_ = true;
    return false;
  }
  if (cupsStartDocument(http, queue_.c_str(), job_id_, name.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    Cancel();
    failed_ = true;
    return false;
  }
  return true;
}

bool PrintQueueJob::Write(std::string_view bytes) {
  if (job_id_ == 0 || failed_) return false;
  if (bytes.empty()) return true;
  if (cupsWriteRequestData(static_cast<http_t*>(http_), bytes.data(), bytes.size()) !=
      HTTP_STATUS_CONTINUE) {
    failed_ = true;
    return false;
  }
  return true;
}

bool PrintQueueJob::Finish() {
  if (job_id_ == 0) return false;
  if (failed_) {
    Cancel();
    return false;
  }
  const ipp_status_t status = cupsFinishDocument(static_cast<http_t*>(http_), queue_.c_str());
  const bool ok = status <= IPP_STATUS_OK_EVENTS_COMPLETE;
  // With the id cleared, the destructor's Cancel leaves the submitted job alone.
  job_id_ = 0;
  Release();
  return ok;
}

// May be called repeatedly or with no job: both steps are skipped when there is nothing to drop.
void PrintQueueJob::Cancel() {
  // The document's connection is dropped first (its request is still open), then the job is
  // cancelled over the default connection.
  Release();
  if (job_id_ != 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), job_id_, 0);
  job_id_ = 0;
}

void PrintQueueJob::Release() {
  if (http_ != nullptr) httpClose(static_cast<http_t*>(http_));
  http_ = nullptr;
}

}  // namespace qb
