// The command-line tests' runner of the real binary lives in support/ (shared with tests/app).
#pragma once

#include "support/run_program.h"
