// Damaged data that the game plays on without: a file that is there but cannot be what it should be is
// named once on standard error, with what is wrong with it, so that a player or a tester learns why the
// game looks or sounds short of something. The caller keeps to its own fallback.
#pragma once

// Says "<name> is damaged: <how>" once for each name in a run. True the first time.
bool ReportDamagedFile(const char* name, const char* how);
