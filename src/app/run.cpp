/*
 * Builds the kit before the Application that uses it, so it outlives it.
 */
#include "app/run.h"

#include "app/application.h"
#include "screen/screen_kit.h"

namespace qb {

int RunApplication(Terminal& terminal) {
  ScreenKit kit(terminal);
  Application app(kit);
  return app.Run();
}

}  // namespace qb
