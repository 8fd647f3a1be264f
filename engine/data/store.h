#pragma once
// The persistent key-value store: the game's shared blackboard and its save file.
// Every write is visible at once; the disk sees the state only at flush().
//
// Keys are named once, with their type, as Key<T> constants; the store keeps one
// slot per key name, so a script's per-frame read or write is an index into the
// slots, never a lookup by name. The by-name calls (getInt("hero")...) are for
// the driver, tools and tests.
//
// One running copy per save: the store holds a lock on the file for as long as
// it is open. A save that cannot be written (a read-only folder, a full disk) keeps
// its values in memory and is tried again at every flush; a save that exists but
// cannot be read yet (another copy holds it, a lock) is never replaced by a fresh
// one: the store waits until retryOpen() succeeds and loads nothing before.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace dw {

class Log;
enum class LogLevel;
class SaveFile;

// Every key name used in this process gets one small number, for good: the
// stores' slots are indexed by it. Thread-safe.
class KeyNames {
public:
    static uint32_t intern(std::string_view name);
    // The number of a name already interned, or kNone.
    static uint32_t find(std::string_view name);
    // Stays valid for the life of the process.
    static const std::string& name(uint32_t id);
    static constexpr uint32_t kNone = UINT32_MAX;
};

// A key of the store with its value type: int32_t, float or std::string.
template <class T>
class Key {
    static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, std::string>,
                  "store keys hold int32_t, float or std::string");

public:
    using Type = T;
    explicit Key(std::string_view name) : id_(KeyNames::intern(name)) {}
    uint32_t id() const { return id_; }
    const std::string& name() const { return KeyNames::name(id_); }

private:
    uint32_t id_;
};
using IntKey = Key<int32_t>;
using FloatKey = Key<float>;
using StringKey = Key<std::string>;

// Keys named by a fixed word and a whole number in plain decimal: "block" + 3 is
// "block3", or with the number first 3 + "LScore" is "3LScore". The members from
// `first` to `last` are made once; any other number makes its key when asked.
enum class KeyOrder { WordFirst, NumberFirst };

template <class T>
class KeyFamily {
public:
    KeyFamily(std::string word, int first, int last, KeyOrder order = KeyOrder::WordFirst)
        : word_(std::move(word)), first_(first), order_(order) {
        for (int n = first; n <= last; ++n) members_.emplace_back(nameOf(std::to_string(n)));
    }
    Key<T> operator()(int n) const {
        if (n >= first_ && n - first_ < static_cast<int>(members_.size())) return members_[n - first_];
        return Key<T>(nameOf(std::to_string(n)));
    }
    // The number as text (a score row's position label): text that is a member's
    // number in plain decimal finds it without building a name.
    Key<T> operator()(std::string_view number) const {
        if (!number.empty() && number.size() <= 6 && (number[0] != '0' || number.size() == 1)) {
            int n = 0;
            bool digits = true;
            for (char c : number) {
                if (c < '0' || c > '9') { digits = false; break; }
                n = n * 10 + (c - '0');
            }
            if (digits && n >= first_ && n - first_ < static_cast<int>(members_.size())) return members_[n - first_];
        }
        return Key<T>(nameOf(number));
    }

private:
    std::string nameOf(std::string_view number) const {
        return order_ == KeyOrder::WordFirst ? word_ + std::string(number) : std::string(number) + word_;
    }
    std::string word_;
    int first_;
    KeyOrder order_;
    std::vector<Key<T>> members_;
};

// Whether progress reaches the disk, and why not.
enum class SaveState {
    Memory,     // a store without a file (tests, benchmarks): nothing is ever saved
    Saving,     // the save is open and ours, and the last flush went through
    NotSaving,  // the values are in memory but the disk refuses them; tried again at each flush
    Waiting,    // the save exists but cannot be read yet (another copy, a lock): nothing is loaded
};

struct SaveStatus {
    SaveState state = SaveState::Memory;
    std::string reason;         // for the player: "the disk is full", ...
    std::filesystem::path movedAside;  // where an unreadable save was kept, empty when none was
    unsigned version = 0;       // changes with every change of the fields above
};

// How long an open waits for a lock another program holds on the save.
struct StoreOptions {
    int startWaitMs = 2000;  // at start, before the store gives up and waits on retries
    int retryWaitMs = 100;   // each later attempt (the game thread must not stall)
};

// One store per save, used from one thread.
class SettingsStore {
public:
    using Value = std::variant<int32_t, float, std::string>;

    // An in-memory store that never touches the disk (tests, benchmarks).
    SettingsStore();
    // A store backed by one SQLite file. A file that cannot be read as a save is
    // moved aside under a new name and the store starts empty (quarantined() says
    // where). status() says whether progress is being saved.
    explicit SettingsStore(std::filesystem::path file, StoreOptions options = {});
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // --- typed keys (scripts)
    int32_t get(const IntKey& k, int32_t fallback = 0) const { return read<int32_t>(k.id(), fallback); }
    float get(const FloatKey& k, float fallback = 0.0f) const { return read<float>(k.id(), fallback); }
    const std::string& get(const StringKey& k) const { return read<std::string>(k.id(), emptyString()); }
    void set(const IntKey& k, int32_t value) { write(k.id(), value); }
    void set(const FloatKey& k, float value) { write(k.id(), value); }
    void set(const StringKey& k, std::string_view value);
    template <class T> bool has(const Key<T>& k) const { return present(k.id()); }

    // --- by name (the driver, tools, tests): one lookup per call
    int32_t getInt(std::string_view key, int32_t fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, const std::string& fallback = "") const;
    void setInt(std::string_view key, int32_t value) { write(KeyNames::intern(key), value); }
    void setFloat(std::string_view key, float value) { write(KeyNames::intern(key), value); }
    void setString(std::string_view key, std::string_view value) { set(StringKey(key), value); }
    bool hasKey(std::string_view key) const { return present(KeyNames::find(key)); }
    const Value* find(std::string_view key) const;
    std::vector<std::string> keys() const;  // sorted

    // Writes every changed key in one transaction. Returns false (and says why in the
    // log) when the disk refused; the values stay in memory and changed, and the next
    // flush tries again, reopening the save first when it could not be opened.
    bool flush();
    // The platform's own saving: flushes when dirty and at least `interval` seconds
    // of real time have passed since the last flush.
    void autoSave(double realNow, double interval = 30.0);
    bool dirty() const { return !dirtyIds_.empty(); }
    // Grows with every write that changes a value (and every load from the save):
    // a script that copies keys each frame reads them again only when it moved.
    // No two stores of the process ever show the same count, so one at the
    // address of a store gone is not mistaken for it.
    uint64_t changes() const { return changes_; }

    // --- the save file
    const SaveStatus& status() const { return status_; }
    // False while the save exists but could not be read (SaveState::Waiting).
    bool loaded() const { return status_.state != SaveState::Waiting; }
    // Tries now to open a save that is waiting or was not writable; true when the
    // store is saving afterwards. What is on disk joins the values in memory; a value
    // changed in memory since the start wins.
    bool retryOpen();
    const std::filesystem::path& file() const { return file_; }
    const std::filesystem::path& quarantined() const { return status_.movedAside; }

    // Where the store's messages go (the engine's log). Messages written before the
    // first log is attached are handed to it then; without any log they go to stderr.
    void setLog(Log* log);
    Log* log() const { return log_; }

    // $DUSKWARD_DATA_DIR, else $XDG_DATA_HOME/duskward, else ~/.local/share/duskward.
    static std::filesystem::path defaultDataDir();

private:
    struct Slot {
        Value value;
        bool present = false;
        bool dirty = false;
    };
    static const std::string& emptyString();

    template <class T> const T& read(uint32_t id, const T& fallback) const {
        if (id >= slots_.size() || !slots_[id].present) return fallback;
        const T* v = std::get_if<T>(&slots_[id].value);
        return v ? *v : fallback;
    }
    bool present(uint32_t id) const { return id < slots_.size() && slots_[id].present; }
    Slot& slot(uint32_t id) {
        if (id >= slots_.size()) slots_.resize(id + 1);
        return slots_[id];
    }
    template <class T> void write(uint32_t id, T value) {
        Slot& s = slot(id);
        if (s.present) {
            // Scripts rewrite the same values every frame; those writes need no saving.
            if (const T* old = std::get_if<T>(&s.value); old && sameBits(*old, value)) return;
        }
        s.value = std::move(value);
        s.present = true;
        ++changes_;
        markDirty(id, s);
    }
    static bool sameBits(int32_t a, int32_t b) { return a == b; }
    static bool sameBits(float a, float b);
    void markDirty(uint32_t id, Slot& s) {
        if (!s.dirty) {
            s.dirty = true;
            dirtyIds_.push_back(id);
        }
    }

    bool open(int waitMs);
    bool writeDirty();
    std::string keptInMemory() const;
    void setStatus(SaveState state, std::string reason);
    void report(LogLevel level, const std::string& line);

    std::vector<Slot> slots_;
    std::vector<uint32_t> dirtyIds_;
    uint64_t changes_ = firstChange();
    static uint64_t firstChange();
    std::filesystem::path file_;
    StoreOptions options_;
    std::unique_ptr<SaveFile> save_;
    SaveStatus status_;
    double lastSave_ = 0.0;
    bool flushedSinceAutoSave_ = false;
    std::string lastNote_;     // the save's last note, said once
    bool loadedOnce_ = false;  // the values reflect the save (or it is new): never Waiting again
    Log* log_ = nullptr;
    bool hadLog_ = false;
    struct Line { LogLevel level; std::string text; };
    std::vector<Line> early_;  // messages before the first log was attached
};

} // namespace dw
