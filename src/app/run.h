// Entry points that run the application on a terminal and return its exit code.
#pragma once

namespace qb {

class Terminal;

// Builds the real terminal and runs the application in the current directory.
int RunOnTerminal(int argc, char** argv);

// Runs the application on the given terminal; returns the exit code (0 after Shutdown).
int RunApplication(Terminal& terminal);

}  // namespace qb
