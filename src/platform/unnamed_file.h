// OpenUnnamedFile: a temporary file with no name, in $TMPDIR (else /tmp), for what is too much
// to hold in memory; it goes when its descriptor is closed.
#pragma once

namespace qb {

// The descriptor, open for reading and writing; -1 with errno when none can be made.
int OpenUnnamedFile();

}  // namespace qb
