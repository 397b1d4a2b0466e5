// Termination signals reach the program only as a flag: the handlers for SIGTERM, SIGHUP and
// SIGINT record the signal, and the key loop acts on it. Crash signals restore the terminal
// through the hook registered with SetCrashRestore, then end the process as the signal would.
#pragma once

namespace qb {

// Installs the handlers. Safe to call more than once.
void InstallSignalHandlers();

// The number of the first termination signal received, or 0.
int PendingSignal();

// Test support: behave as if the signal had arrived (0 clears the flag).
void SetPendingSignal(int signal);

// An async-signal-safe routine that gives the terminal back; run by the crash handlers.
using CrashRestoreFn = void (*)();
void SetCrashRestore(CrashRestoreFn fn);

}  // namespace qb
