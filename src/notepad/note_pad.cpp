#include "notepad/note_pad.h"

#include "app/application.h"

namespace qb {

void NotePad::OpenNotePad() {}

}  // namespace qb
