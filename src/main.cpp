// quillonderbrook: the card file on the real terminal.
#include <cstdio>

#include "app/run.h"

int main(int argc, char** argv) { return qb::RunOnTerminal(argc, argv); }
