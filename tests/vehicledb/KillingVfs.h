// A crash at a chosen moment of a database operation, for the tests of what such a crash leaves.
#pragma once

namespace kvxtest {

// From now on, every SQLite connection of this process goes through a file layer that counts the
// steps which change something on disk (a write, a truncation, a sync, closing or deleting a
// file) and kills the process with SIGKILL in place of step number `step` (from 1).
void KillAtStep(int step);

}  // namespace kvxtest
