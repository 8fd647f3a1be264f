#pragma once
// The file under SettingsStore: one SQLite database in WAL mode (a rollback
// journal in a browser), locked (flock) for as long as it is open so that no
// second running copy of the game uses the same save, by any name; a file
// beside it says which process holds it. A file that fails its checks is never
// written; the store decides to move it aside.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/store.h"

namespace dw {

class SaveFile {
public:
    using Value = SettingsStore::Value;
    struct Row {
        std::string key;
        Value value;
    };
    enum class Opened {
        Ok,          // open, checked and ours to write; the rows are the file's
        Corrupt,     // not a save we can read; nothing was written (the lock is held)
        InUse,       // another running copy holds the lock
        Busy,        // another program holds a lock on the database past the wait
        Unwritable,  // cannot be written; the rows are what could be read (none if there is no file)
        Unreadable,  // the file exists but could not be read, for another reason
    };

    explicit SaveFile(std::filesystem::path file);
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Takes the lock, opens and checks the file and reads every row, waiting up to
    // `waitMs` for a lock held on the database. `reason` says what went wrong, in
    // words for the player ("the disk is full").
    Opened open(std::vector<Row>& rows, int waitMs, std::string& reason);
    bool isOpen() const;
    // Moves the file and its journal files aside under a new name (the lock must
    // be held and the file closed); returns where it went, or empty with `reason`.
    std::filesystem::path moveAside(std::string& reason);
    // Writes the rows in one transaction; false with `reason` when the disk refused,
    // and then nothing of them reached the file.
    bool write(const std::vector<std::pair<const std::string*, const Value*>>& rows, std::string& reason);
    // Gives the file and the lock up.
    void close();

    const std::filesystem::path& path() const { return file_; }
    // Something worth a warning about the file that opened (a journal mode other
    // than WAL, still safe but slower; values left out; an empty file), empty when nothing is.
    const std::string& note() const { return note_; }

private:
    struct Db;
    bool lock(std::string& reason, Opened& failure);
    Opened readOnly(std::vector<Row>& rows, std::string& reason);
    void matchJournalModes();
    void unlock();

    std::filesystem::path file_;
    Db* db_ = nullptr;
    int lockFd_ = -1;      // the save itself, open for its lock
    bool emptyAtStart_ = false;  // the save was there but held no byte
    std::string note_;
};

}  // namespace dw
