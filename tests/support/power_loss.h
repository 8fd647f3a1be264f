#pragma once
// Power loss, simulated under SQLite: a VFS that keeps every write in memory until
// the file is synced, and at the simulated loss keeps a random part of what was not
// synced (writes reach a disk in any order) and drops the rest. A "loss" is armed to
// strike after a number of file operations, in the middle of a flush or a close.
//
//   PowerLossVfs vfs(seed);      // the process's default VFS while it lives
//   vfs.armAfter(17);            // the 17th write, truncate or sync from now fails...
//   store.flush();               // ...and from there on nothing reaches the file
//   vfs.recover();               // the machine is back: the next open sees the disk
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace dwtest {

class PowerLossVfs {
public:
    explicit PowerLossVfs(uint64_t seed) : rng_(seed) {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "power-loss";
        vfs_.pAppData = this;
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &PowerLossVfs::open;
        vfs_.xDelete = &PowerLossVfs::remove;
        vfs_.pNext = nullptr;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~PowerLossVfs() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }
    PowerLossVfs(const PowerLossVfs&) = delete;
    PowerLossVfs& operator=(const PowerLossVfs&) = delete;

    // The loss strikes at the `ops`-th write, truncate, sync or delete from now.
    void armAfter(long long ops) { opsLeft_ = ops; }
    void disarm() { opsLeft_ = -1; }
    bool lost() const { return lost_; }
    // After the loss: the files that were open are gone with the process; the disk
    // holds what was synced and the part of the rest that made it.
    void recover() {
        lost_ = false;
        disarm();
    }
    long long syncs() const { return syncs_; }

private:
    struct Op {
        bool truncate;
        sqlite3_int64 offset;  // or the new size
        std::string bytes;
    };
    struct File {
        sqlite3_file base;
        PowerLossVfs* owner;
        bool cached;            // `image` holds the file as the program sees it
        std::string* image;
        std::vector<Op>* pending;  // since the last sync, in order
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    // One operation that changes the disk; false once the power is gone.
    bool tick() {
        if (lost_) return false;
        if (opsLeft_ > 0 && --opsLeft_ == 0) {
            lost_ = true;
            for (File* f : open_) strike(*f);
            return false;
        }
        return true;
    }

    // What of the unsynced writes reaches the disk: each one, or not, at random.
    void strike(File& f) {
        if (!f.cached) return;
        for (const Op& op : *f.pending) {
            if (rng_() % 2) continue;
            if (op.truncate) f.real()->pMethods->xTruncate(f.real(), op.offset);
            else f.real()->pMethods->xWrite(f.real(), op.bytes.data(), static_cast<int>(op.bytes.size()), op.offset);
        }
        drop(f);
    }
    static void drop(File& f) {
        f.cached = false;
        f.image->clear();
        f.pending->clear();
    }
    // The file as the program sees it, read in from the disk once.
    static int cache(File& f) {
        if (f.cached) return SQLITE_OK;
        sqlite3_int64 size = 0;
        int rc = f.real()->pMethods->xFileSize(f.real(), &size);
        if (rc != SQLITE_OK) return rc;
        f.image->assign(static_cast<size_t>(size), '\0');
        if (size > 0) {
            rc = f.real()->pMethods->xRead(f.real(), f.image->data(), static_cast<int>(size), 0);
            if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
        }
        f.cached = true;
        return SQLITE_OK;
    }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<PowerLossVfs*>(vfs->pAppData);
        File* f = of(file);
        f->base.pMethods = nullptr;
        int rc = self->real_->xOpen(self->real_, name, f->real(), flags, outFlags);
        if (rc != SQLITE_OK) return rc;
        f->owner = self;
        f->cached = false;
        f->image = new std::string;
        f->pending = new std::vector<Op>;
        f->base.pMethods = &kMethods;
        self->open_.insert(f);
        return SQLITE_OK;
    }
    static int remove(sqlite3_vfs* vfs, const char* name, int syncDir) {
        auto* self = static_cast<PowerLossVfs*>(vfs->pAppData);
        if (!self->tick()) return SQLITE_IOERR_DELETE;
        return self->real_->xDelete(self->real_, name, syncDir);
    }

    static int close(sqlite3_file* file) {
        File* f = of(file);
        // Writes a file was closed with, never synced, are kept: the model loses only
        // what is unsynced at the moment of the loss (SQLite syncs before it relies on a write).
        if (f->cached && !f->owner->lost_) {
            for (const Op& op : *f->pending) {
                if (op.truncate) f->real()->pMethods->xTruncate(f->real(), op.offset);
                else f->real()->pMethods->xWrite(f->real(), op.bytes.data(), static_cast<int>(op.bytes.size()), op.offset);
            }
        }
        f->owner->open_.erase(f);
        delete f->image;
        delete f->pending;
        return f->real()->pMethods->xClose(f->real());
    }
    static int read(sqlite3_file* file, void* out, int n, sqlite3_int64 at) {
        File* f = of(file);
        if (!f->cached) return f->real()->pMethods->xRead(f->real(), out, n, at);
        const std::string& img = *f->image;
        const sqlite3_int64 have = static_cast<sqlite3_int64>(img.size()) - at;
        if (have >= n) {
            std::memcpy(out, img.data() + at, static_cast<size_t>(n));
            return SQLITE_OK;
        }
        std::memset(out, 0, static_cast<size_t>(n));
        if (have > 0) std::memcpy(out, img.data() + at, static_cast<size_t>(have));
        return SQLITE_IOERR_SHORT_READ;
    }
    static int write(sqlite3_file* file, const void* data, int n, sqlite3_int64 at) {
        File* f = of(file);
        if (!f->owner->tick()) return SQLITE_IOERR_WRITE;
        if (int rc = cache(*f); rc != SQLITE_OK) return rc;
        std::string& img = *f->image;
        if (img.size() < static_cast<size_t>(at + n)) img.resize(static_cast<size_t>(at + n), '\0');
        std::memcpy(img.data() + at, data, static_cast<size_t>(n));
        f->pending->push_back({false, at, std::string(static_cast<const char*>(data), static_cast<size_t>(n))});
        return SQLITE_OK;
    }
    static int truncate(sqlite3_file* file, sqlite3_int64 size) {
        File* f = of(file);
        if (!f->owner->tick()) return SQLITE_IOERR_TRUNCATE;
        if (int rc = cache(*f); rc != SQLITE_OK) return rc;
        if (f->image->size() > static_cast<size_t>(size)) f->image->resize(static_cast<size_t>(size));
        f->pending->push_back({true, size, {}});
        return SQLITE_OK;
    }
    static int sync(sqlite3_file* file, int flags) {
        File* f = of(file);
        if (!f->owner->tick()) return SQLITE_IOERR_FSYNC;
        ++f->owner->syncs_;
        if (!f->cached) return SQLITE_OK;
        // What the program sees becomes what the disk holds. (No real fsync: the
        // simulation's disk is the file as the OS has it.)
        sqlite3_file* r = f->real();
        const std::string& img = *f->image;
        int rc = SQLITE_OK;
        // In pieces: the real VFS writes at most 128 KiB at a call.
        for (size_t at = 0; at < img.size() && rc == SQLITE_OK; at += kPiece) {
            const size_t n = std::min(kPiece, img.size() - at);
            rc = r->pMethods->xWrite(r, img.data() + at, static_cast<int>(n), static_cast<sqlite3_int64>(at));
        }
        if (rc == SQLITE_OK) rc = r->pMethods->xTruncate(r, static_cast<sqlite3_int64>(img.size()));
        (void)flags;
        drop(*f);
        return rc;
    }
    static int fileSize(sqlite3_file* file, sqlite3_int64* size) {
        File* f = of(file);
        if (!f->cached) return f->real()->pMethods->xFileSize(f->real(), size);
        *size = static_cast<sqlite3_int64>(f->image->size());
        return SQLITE_OK;
    }
    static int lock(sqlite3_file* f, int l) { return of(f)->real()->pMethods->xLock(of(f)->real(), l); }
    static int unlock(sqlite3_file* f, int l) { return of(f)->real()->pMethods->xUnlock(of(f)->real(), l); }
    static int reserved(sqlite3_file* f, int* out) {
        return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), out);
    }
    static int control(sqlite3_file* f, int op, void* arg) {
        // The size hint would grow the real file behind the image's back.
        if (op == SQLITE_FCNTL_SIZE_HINT || op == SQLITE_FCNTL_CHUNK_SIZE) return SQLITE_OK;
        return of(f)->real()->pMethods->xFileControl(of(f)->real(), op, arg);
    }
    static int sectorSize(sqlite3_file* f) { return of(f)->real()->pMethods->xSectorSize(of(f)->real()); }
    static int characteristics(sqlite3_file* f) {
        return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real());
    }
    static int shmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return of(f)->real()->pMethods->xShmMap(of(f)->real(), page, size, extend, out);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags) {
        return of(f)->real()->pMethods->xShmLock(of(f)->real(), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* f) { of(f)->real()->pMethods->xShmBarrier(of(f)->real()); }
    static int shmUnmap(sqlite3_file* f, int deleteFlag) {
        return of(f)->real()->pMethods->xShmUnmap(of(f)->real(), deleteFlag);
    }

    static constexpr size_t kPiece = 64 * 1024;

    // Version 2: no memory-mapped reads, which would go round the image.
    static constexpr sqlite3_io_methods kMethods = {
        2,        &close,   &read,    &write,           &truncate, &sync,   &fileSize, &lock,
        &unlock,  &reserved, &control, &sectorSize, &characteristics, &shmMap, &shmLock, &shmBarrier,
        &shmUnmap, nullptr,  nullptr,
    };

    sqlite3_vfs vfs_{};
    sqlite3_vfs* real_ = nullptr;
    std::mt19937_64 rng_;
    std::set<File*> open_;
    long long opsLeft_ = -1;
    bool lost_ = false;
    long long syncs_ = 0;
};

}  // namespace dwtest
