/*
 * Puts a shim in front of SQLite's "unix" VFS so that a planned read, write or sync returns an
 * error instead of running. SQLite enters through shim_open, which opens the real file behind a
 * ShimFile header and installs shim_methods; later calls find the real file through that header.
 * The read, write and sync methods ask on_call() first, and the other operations are not counted.
 * The counters and the plan live in the FaultyVfs, so all files opened through it, journals
 * included, share one sequence. Connections must be closed before it is destroyed, since their
 * files point back to it.
 */
#include "support/faulty_vfs.h"

#include <cstring>

namespace rb::test {

namespace {

// Our file object: the shim's header, then the real VFS's file object in the same block.
struct ShimFile {
    // Must stay the first member: SQLite passes a sqlite3_file pointer, and casting it to ShimFile
    // works only at offset zero.
    sqlite3_file base;
    // Points just past this header into the same block, so it is never freed separately.
    sqlite3_file* real;
    FaultyVfs* owner;
};

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->real; }
FaultyVfs& owner_of(sqlite3_file* file) { return *reinterpret_cast<ShimFile*>(file)->owner; }

// Closes the real file but frees no memory, because SQLite owns the block that holds both objects.
int shim_close(sqlite3_file* f) {
    sqlite3_file* real = real_of(f);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int shim_read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    // A fault returns before the real read, so the buffer is left untouched.
    if (const int rc = owner_of(f).on_call(FileOp::read); rc != SQLITE_OK) return rc;
    return real_of(f)->pMethods->xRead(real_of(f), buffer, amount, offset);
}
int shim_write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // A failed write leaves the file unchanged; no part of the data is written.
    if (const int rc = owner_of(f).on_call(FileOp::write); rc != SQLITE_OK) return rc;
    return real_of(f)->pMethods->xWrite(real_of(f), buffer, amount, offset);
}
int shim_truncate(sqlite3_file* f, sqlite3_int64 size) { return real_of(f)->pMethods->xTruncate(real_of(f), size); }
int shim_sync(sqlite3_file* f, int flags) {
    // Writes made before a failed sync have already reached the real file.
    if (const int rc = owner_of(f).on_call(FileOp::sync); rc != SQLITE_OK) return rc;
    return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int shim_file_size(sqlite3_file* f, sqlite3_int64* size) { return real_of(f)->pMethods->xFileSize(real_of(f), size); }
int shim_lock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xLock(real_of(f), level); }
int shim_unlock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xUnlock(real_of(f), level); }
int shim_check_reserved_lock(sqlite3_file* f, int* out) {
    return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int shim_file_control(sqlite3_file* f, int op, void* arg) { return real_of(f)->pMethods->xFileControl(real_of(f), op, arg); }
int shim_sector_size(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int shim_device_characteristics(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
int shim_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real_of(f)->pMethods->xShmMap(real_of(f), region, size, extend, out);
}
int shim_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void shim_shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int shim_shm_unmap(sqlite3_file* f, int remove) { return real_of(f)->pMethods->xShmUnmap(real_of(f), remove); }
// Memory-mapped reads would bypass xRead, so the shim offers none: SQLite then reads.
int shim_fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    return SQLITE_OK;
}
// shim_fetch hands out no pages, so there is nothing to release.
int shim_unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// The entries are positional. Version 3 tells SQLite that the shared-memory and fetch methods are
// present.
const sqlite3_io_methods shim_methods = {
    3,
    shim_close,
    shim_read,
    shim_write,
    shim_truncate,
    shim_sync,
    shim_file_size,
    shim_lock,
    shim_unlock,
    shim_check_reserved_lock,
    shim_file_control,
    shim_sector_size,
    shim_device_characteristics,
    shim_shm_map,
    shim_shm_lock,
    shim_shm_barrier,
    shim_shm_unmap,
    shim_fetch,
    shim_unfetch,
};

int shim_open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    auto* owner = static_cast<FaultyVfs*>(vfs->pAppData);
    sqlite3_vfs* real_vfs = sqlite3_vfs_find("unix");
    // The room comes from szOsFile. With 8-byte pointers the header takes 24 bytes, so the real
    // object starts at offset 24.
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    shim->owner = owner;
    // Zeroing makes pMethods null if the real open fails before setting it; the test below relies
    // on that.
    std::memset(shim->real, 0, static_cast<std::size_t>(real_vfs->szOsFile));
    // The real VFS is passed, not the shim's, because the shim's pAppData holds a FaultyVfs.
    const int rc = real_vfs->xOpen(real_vfs, name, shim->real, flags, out_flags);
    // SQLite calls xClose only when pMethods is set, so a failed open leaves it null.
    shim->base.pMethods = shim->real->pMethods ? &shim_methods : nullptr;
    return rc;
}

}  // namespace

FaultyVfs::FaultyVfs() {
    real_ = sqlite3_vfs_find("unix");
    // The copy keeps the real VFS's other functions, such as deleting files, which therefore run
    // directly.
    vfs_ = *real_;
    vfs_.iVersion = real_->iVersion;
    vfs_.szOsFile = static_cast<int>(sizeof(ShimFile)) + real_->szOsFile;
    vfs_.pNext = nullptr;
    vfs_.zName = "faulty";
    vfs_.pAppData = this;
    vfs_.xOpen = shim_open;
    // Registered last, since SQLite may use the structure from here on; the 1 makes it the
    // default.
    sqlite3_vfs_register(&vfs_, 1);
}

FaultyVfs::~FaultyVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
}

void FaultyVfs::fail(FileOp op, int nth, int code, bool sticky) {
    // Must come before the assignments, because heal() zeroes nth_ and would erase the new plan.
    heal();
    op_ = op;
    nth_ = nth;
    code_ = code;
    sticky_ = sticky;
}

void FaultyVfs::heal() {
    for (int& c : counts_) c = 0;
    // Zero alone disables the plan, so op_, code_ and sticky_ can keep old values.
    nth_ = 0;
    faults_ = 0;
}

int FaultyVfs::count(FileOp op) const { return counts_[static_cast<int>(op)]; }

int FaultyVfs::faults() const { return faults_; }

int FaultyVfs::on_call(FileOp op) {
    // Counted before the decision, so count() includes calls that failed.
    const int n = ++counts_[static_cast<int>(op)];
    // With nth_ at 2, call 1 passes and call 2 fails; call 3 passes again unless sticky_ is set.
    if (nth_ == 0 || op != op_ || n < nth_ || (n > nth_ && !sticky_)) return SQLITE_OK;
    ++faults_;
    return code_;
}

}  // namespace rb::test
