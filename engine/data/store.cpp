#include "engine/data/store.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "engine/data/save_file.h"
#include "engine/services/services.h"

namespace dw {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- key names

namespace {

// One table for the process: a name's number never changes, so a key constant
// made once serves every store. Names live in a deque, which never moves them.
struct NameTable {
    std::mutex mutex;
    std::deque<std::string> names;
    std::unordered_map<std::string_view, uint32_t> ids;
};

NameTable& nameTable() {
    static NameTable* t = new NameTable;  // never destroyed: keys may be used during exit
    return *t;
}

}  // namespace

uint32_t KeyNames::intern(std::string_view name) {
    NameTable& t = nameTable();
    std::lock_guard lock(t.mutex);
    if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
    const auto id = static_cast<uint32_t>(t.names.size());
    const std::string& stored = t.names.emplace_back(name);
    t.ids.emplace(stored, id);
    return id;
}

uint32_t KeyNames::find(std::string_view name) {
    NameTable& t = nameTable();
    std::lock_guard lock(t.mutex);
    auto it = t.ids.find(name);
    return it == t.ids.end() ? kNone : it->second;
}

const std::string& KeyNames::name(uint32_t id) {
    NameTable& t = nameTable();
    std::lock_guard lock(t.mutex);
    return t.names.at(id);
}

// ---------------------------------------------------------------- values

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(fs::path file, StoreOptions options)
    : file_(std::move(file)), options_(options), save_(std::make_unique<SaveFile>(file_)) {
    status_.state = SaveState::Saving;
    open(options_.startWaitMs);
}

SettingsStore::~SettingsStore() {
    if (dirty()) flush();
    if (!hadLog_)
        for (const Line& l : early_) std::fprintf(stderr, "duskward: %s\n", l.text.c_str());
}

uint64_t SettingsStore::firstChange() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed) << 40;  // 2^40 changes a store
}

const std::string& SettingsStore::emptyString() {
    static const std::string empty;
    return empty;
}

bool SettingsStore::sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

void SettingsStore::set(const StringKey& k, std::string_view value) {
    Slot& s = slot(k.id());
    // Compare and assign in place so an unchanged or reused string costs no allocation.
    if (auto* old = std::get_if<std::string>(&s.value); old && s.present) {
        if (*old == value) return;
        old->assign(value);
    } else {
        s.value = std::string(value);
        s.present = true;
    }
    ++changes_;
    markDirty(k.id(), s);
}

int32_t SettingsStore::getInt(std::string_view key, int32_t fallback) const {
    return read<int32_t>(KeyNames::find(key), fallback);
}

float SettingsStore::getFloat(std::string_view key, float fallback) const {
    return read<float>(KeyNames::find(key), fallback);
}

std::string SettingsStore::getString(std::string_view key, const std::string& fallback) const {
    return read<std::string>(KeyNames::find(key), fallback);
}

const SettingsStore::Value* SettingsStore::find(std::string_view key) const {
    const uint32_t id = KeyNames::find(key);
    return present(id) ? &slots_[id].value : nullptr;
}

std::vector<std::string> SettingsStore::keys() const {
    std::vector<std::string> out;
    for (uint32_t id = 0; id < slots_.size(); ++id)
        if (slots_[id].present) out.push_back(KeyNames::name(id));
    std::sort(out.begin(), out.end());
    return out;
}

// ---------------------------------------------------------------- the save file

void SettingsStore::setLog(Log* log) {
    log_ = log;
    if (!log || hadLog_) return;
    hadLog_ = true;
    for (const Line& l : early_) log->write(l.level, l.text);
    early_.clear();
}

void SettingsStore::report(LogLevel level, const std::string& line) {
    if (log_) log_->write(level, line);
    else if (!hadLog_) early_.push_back({level, line});
    else std::fprintf(stderr, "duskward: %s\n", line.c_str());
}

void SettingsStore::setStatus(SaveState state, std::string reason) {
    if (status_.state == state && status_.reason == reason) return;
    status_.state = state;
    status_.reason = std::move(reason);
    ++status_.version;
}

bool SettingsStore::open(int waitMs) {
    const SaveState before = status_.state;
    std::vector<SaveFile::Row> rows;
    std::string reason;
    SaveFile::Opened r = save_->open(rows, waitMs, reason);
    if (r == SaveFile::Opened::Corrupt) {
        std::string why;
        fs::path aside = save_->moveAside(why);
        if (aside.empty()) {
            report(LogLevel::Error, "the save file '" + file_.string() + "' is unreadable (" + reason + ") and " + why +
                                        "; starting with an empty save that is not saved");
            save_->close();
            loadedOnce_ = true;  // what it held is lost either way
            setStatus(SaveState::NotSaving, "the old save is damaged and " + why);
            return false;
        }
        report(LogLevel::Warning, "the save file '" + file_.string() + "' is unreadable (" + reason + "); kept it as '" +
                                      aside.string() + "' and starting with an empty save");
        status_.movedAside = aside;
        ++status_.version;
        r = save_->open(rows, waitMs, reason);
    }

    using O = SaveFile::Opened;
    if (r == O::Ok || r == O::Unwritable) {
        // What the file holds joins the values in memory; a value changed since wins.
        for (SaveFile::Row& row : rows) {
            Slot& s = slot(KeyNames::intern(row.key));
            if (s.dirty) continue;
            s.value = std::move(row.value);
            s.present = true;
            ++changes_;
        }
        loadedOnce_ = true;
    }
    // Said once per kind of note, not at every retry of a save that is not written.
    if ((r == O::Ok || r == O::Unwritable) && save_->note() != lastNote_) {
        lastNote_ = save_->note();
        if (!lastNote_.empty()) report(LogLevel::Warning, "the save file '" + file_.string() + "': " + lastNote_);
    }
    if (r == O::Ok) {
        if (before == SaveState::NotSaving || before == SaveState::Waiting)
            report(LogLevel::Info, "the save file '" + file_.string() + "' is open again");
        setStatus(SaveState::Saving, "");
        return true;
    }
    if (loadedOnce_) {
        if (status_.state != SaveState::NotSaving || status_.reason != reason)
            report(LogLevel::Error, "cannot write the save file '" + file_.string() + "' (" + reason +
                                        "); progress is not being saved until it can be");
        setStatus(SaveState::NotSaving, reason);
        return false;
    }
    // The save exists but could not be read: nothing is loaded, and nothing fresh
    // may take its place. The lock (when held) is kept while waiting.
    if (status_.state != SaveState::Waiting || status_.reason != reason)
        report(LogLevel::Warning, "waiting for the save file '" + file_.string() + "': " + reason);
    setStatus(SaveState::Waiting, reason);
    return false;
}

bool SettingsStore::retryOpen() {
    if (!save_) return true;
    if (save_->isOpen()) return status_.state == SaveState::Saving;
    return open(options_.retryWaitMs);
}

bool SettingsStore::writeDirty() {
    std::vector<std::pair<const std::string*, const Value*>> rows;
    rows.reserve(dirtyIds_.size());
    for (uint32_t id : dirtyIds_) rows.emplace_back(&KeyNames::name(id), &slots_[id].value);
    std::string reason;
    if (!save_->write(rows, reason)) {
        report(LogLevel::Error, "could not save to '" + file_.string() + "': " + reason + "; " + keptInMemory());
        setStatus(SaveState::NotSaving, reason);
        return false;
    }
    for (uint32_t id : dirtyIds_) slots_[id].dirty = false;
    dirtyIds_.clear();
    if (status_.state != SaveState::Saving) {
        report(LogLevel::Info, "progress is saved again to '" + file_.string() + "'");
        setStatus(SaveState::Saving, "");
    }
    flushedSinceAutoSave_ = true;
    return true;
}

std::string SettingsStore::keptInMemory() const {
    const size_t n = dirtyIds_.size();
    return std::to_string(n) + (n == 1 ? " change" : " changes") + " kept in memory";
}

bool SettingsStore::flush() {
    if (!save_) {  // memory only: nothing to write
        for (uint32_t id : dirtyIds_) slots_[id].dirty = false;
        dirtyIds_.clear();
        return true;
    }
    if (!save_->isOpen() && !open(options_.retryWaitMs)) {
        if (dirty())
            report(LogLevel::Error, "could not save to '" + file_.string() + "': " + status_.reason + "; " +
                                        keptInMemory());
        return !dirty();  // nothing was refused when there was nothing to write
    }
    if (!dirty()) return true;
    return writeDirty();
}

void SettingsStore::autoSave(double realNow, double interval) {
    // An explicit flush counts as a save; the clock may also have been reset.
    if (flushedSinceAutoSave_ || realNow < lastSave_) {
        flushedSinceAutoSave_ = false;
        lastSave_ = realNow;
    }
    if (!dirty() || realNow - lastSave_ < interval) return;
    flush();
    // A refused save is retried one interval later, not every frame.
    lastSave_ = realNow;
    flushedSinceAutoSave_ = false;
}

fs::path SettingsStore::defaultDataDir() {
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    if (std::string d = env("DUSKWARD_DATA_DIR"); !d.empty()) return d;
    // Relative XDG paths are invalid by that convention and are ignored.
    if (std::string x = env("XDG_DATA_HOME"); !x.empty() && fs::path(x).is_absolute())
        return fs::path(x) / "duskward";
    std::string home = env("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    fs::path base = home.empty() ? fs::path(".") : fs::path(home);
    return base / ".local" / "share" / "duskward";
}

} // namespace dw
