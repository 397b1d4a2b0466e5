#include "app/maintenance.h"

#include "app/application.h"

namespace qb {

void Maintenance::RebuildIndexes() {}
void Maintenance::BackupCardFile() {}
void Maintenance::ShowSystemInformation() {}
void Maintenance::ScreenTrouble() {}

}  // namespace qb
