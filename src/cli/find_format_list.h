// The find format table's registrations: one line QB_FIND_FORMAT(variable) per format; the
// first is the default. Included by find_command.cpp only.
QB_FIND_FORMAT(kTextFind)
QB_FIND_FORMAT(kTsvFind)
QB_FIND_FORMAT(kJsonFind)
QB_FIND_FORMAT(kMuttFind)
