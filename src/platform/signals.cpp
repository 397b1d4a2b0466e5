#include "platform/signals.h"

#include <csignal>
#include <initializer_list>
#include <unistd.h>

namespace qb {
namespace {

// The only mutable globals of the program: what the signal handlers need.
volatile std::sig_atomic_t g_pending = 0;
volatile CrashRestoreFn g_crash_restore = nullptr;

void OnTermination(int sig) {
  if (g_pending == 0) g_pending = sig;
}

void OnCrash(int sig) {
  CrashRestoreFn fn = g_crash_restore;
  if (fn != nullptr) fn();
  std::signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnTermination;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking read returns so the flag is seen at once
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  struct sigaction crash {};
  crash.sa_handler = OnCrash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &crash, nullptr);
  std::signal(SIGPIPE, SIG_IGN);  // a printer command that goes away must not kill the program
}

int PendingSignal() { return g_pending; }

void SetPendingSignal(int signal) { g_pending = signal; }

void SetCrashRestore(CrashRestoreFn fn) { g_crash_restore = fn; }

}  // namespace qb
