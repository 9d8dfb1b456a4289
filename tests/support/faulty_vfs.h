#pragma once
// An SQLite VFS over the default one that fails a chosen read, write or sync with a chosen
// error code, the way SQLite's own tests inject I/O faults. While a FaultyVfs lives it is the
// default VFS, so code under test that opens databases the ordinary way runs on it.

#include <sqlite3.h>

namespace rb::test {

enum class FileOp { read, write, sync };

class FaultyVfs {
public:
    FaultyVfs();
    ~FaultyVfs();
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    // The `nth` (from 1) call of `op` from now on fails with `code`; so does every later one
    // when `sticky` (a disk that stays full). Counts restart.
    void fail(FileOp op, int nth, int code, bool sticky = false);
    // No more faults; counts restart.
    void heal();
    // Calls of `op` since the last fail() or heal().
    int count(FileOp op) const;
    // Faults returned since the last fail() or heal().
    int faults() const;

    // Called from the VFS's file methods: the code to return, or SQLITE_OK to go through.
    int on_call(FileOp op);

private:
    sqlite3_vfs vfs_{};
    sqlite3_vfs* real_ = nullptr;
    int counts_[3] = {};
    FileOp op_ = FileOp::read;
    int nth_ = 0;  // 0: no fault planned
    int code_ = SQLITE_OK;
    bool sticky_ = false;
    int faults_ = 0;
};

}  // namespace rb::test
