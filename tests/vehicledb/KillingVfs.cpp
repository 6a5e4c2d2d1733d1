/*
 * Wraps the process's default SQLite file system so that a test process kills itself with SIGKILL
 * at a chosen disk-changing step. KillAtStep copies the default VFS, swaps in Open and Delete, and
 * registers the copy as the new default, so each connection opened afterwards gets a KillingFile.
 * Its methods either pass straight through to the real file or first call Step. Step counts down
 * the shared gStepsLeft and raises the signal before the real call is made. Reads, locks, sizes
 * and file controls are never counted; writes, truncations, syncs, closes and deletes are.
 */
#include "KillingVfs.h"

#include <sqlite3.h>

#include <csignal>
#include <cstring>

namespace kvxtest {

namespace {

// The file of the wrapping file system: its own methods, then the real file's storage.
struct KillingFile {
    // Kept first, so SQLite's sqlite3_file pointer can be cast to KillingFile and back.
    sqlite3_file base;
    // Points into the same allocation, just past this struct, where the real VFS keeps its own
    // file state.
    sqlite3_file* real;
};

sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gKilling{};
// Shared by every open file, so steps are counted across the database file and its journal
// together.
int gStepsLeft = 0;

// Counts one step that changes something on disk; the one that was asked for never happens.
void Step() {
    // With a count of 3, the first two steps pass and the third raises SIGKILL before its real
    // write, sync or delete runs. A count of 0 or less never reaches zero here.
    if (--gStepsLeft == 0)
        std::raise(SIGKILL);
}

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<KillingFile*>(file)->real;
}

int Close(sqlite3_file* file) {
    Step();
    return Real(file)->pMethods->xClose(Real(file));
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    Step();
    return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    Step();
    return Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) {
    Step();
    return Real(file)->pMethods->xSync(Real(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Real(file)->pMethods->xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xLock(Real(file), level);
}
int Unlock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xUnlock(Real(file), level);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) {
    return Real(file)->pMethods->xSectorSize(Real(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}

// Version 1: no shared memory and no memory mapping, which a rollback journal does not need.
const sqlite3_io_methods kMethods = {
    1,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// SQLite allocates szOsFile bytes at file; the first part is this wrapper's header and the rest is
// handed to the real xOpen.
int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* killing = reinterpret_cast<KillingFile*>(file);
    killing->real = reinterpret_cast<sqlite3_file*>(killing + 1);
    // Cleared before the real open, so a failed open leaves no methods and SQLite does not call
    // Close on a file that was never opened.
    killing->base.pMethods = nullptr;
    const int rc = gReal->xOpen(gReal, name, killing->real, flags, outFlags);
    // The wrapper's methods are installed only when the real open installed its own, because each
    // of them forwards through the real file's pMethods.
    if (killing->real->pMethods != nullptr)
        killing->base.pMethods = &kMethods;
    return rc;
}

// Deleting a file counts as a step too, so a crash can fall between removing a journal and what
// follows it.
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    Step();
    return gReal->xDelete(gReal, name, syncDir);
}

}  // namespace

void KillAtStep(int step) {
    gReal = sqlite3_vfs_find(nullptr);
    gKilling = *gReal;
    gKilling.zName = "killing";
    // Room for the wrapper's header plus the real file's state, which Open places right after it.
    gKilling.szOsFile = int(sizeof(KillingFile)) + gReal->szOsFile;
    gKilling.xOpen = Open;
    gKilling.xDelete = Delete;
    gKilling.pAppData = nullptr;
    gStepsLeft = step;
    // The second argument makes this the default VFS, so connections opened without a VFS name use
    // it from here on.
    sqlite3_vfs_register(&gKilling, 1);
}

}  // namespace kvxtest
