#pragma once
// The persistent key-value store: the game's shared blackboard and its save file.
// Every write is visible at once; the disk sees the state only at flush().
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace dw {

class SettingsStore {
public:
    using Value = std::variant<int32_t, float, std::string>;

    // An in-memory store that never touches the disk (tests, benchmarks).
    SettingsStore();
    // A store backed by one SQLite file. A file that cannot be read as a save
    // is reported on stderr, moved aside under a new name, and the store starts empty.
    explicit SettingsStore(std::filesystem::path file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int32_t getInt(std::string_view key, int32_t fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, const std::string& fallback = "") const;
    void setInt(std::string_view key, int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, const std::string& value);
    bool hasKey(std::string_view key) const;

    // Writes every dirty key in one transaction. Returns false (and says why on
    // stderr) when the disk refused; the values stay in memory and dirty.
    bool flush();
    // The platform's own saving: flushes when dirty and at least `interval` seconds
    // of real time have passed since the last flush.
    void autoSave(double realNow, double interval = 30.0);
    bool dirty() const { return !dirty_.empty(); }

    const std::filesystem::path& file() const { return file_; }
    // Where the save moved aside at open went, empty when none was.
    const std::filesystem::path& quarantined() const { return quarantined_; }
    std::vector<std::string> keys() const;
    const Value* find(std::string_view key) const;
    // The number of keys. Keys are never removed, so an unchanged count means a
    // key that was missing is still missing (readers cache their misses on it).
    size_t keyCount() const { return values_.size(); }

    // $DUSKWARD_DATA_DIR, else $XDG_DATA_HOME/duskward, else ~/.local/share/duskward.
    static std::filesystem::path defaultDataDir();

private:
    struct Db;
    void set(std::string_view key, Value v);
    void markDirty(std::string_view key);
    // Transparent lookups: scripts read keys by literal every frame, without
    // building a std::string for each read.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view k) const noexcept { return std::hash<std::string_view>{}(k); }
    };
public:
    using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
private:
    ValueMap values_;
    std::unordered_map<std::string, bool, KeyHash, std::equal_to<>> dirty_;
    std::filesystem::path file_;
    std::filesystem::path quarantined_;
    Db* db_ = nullptr;
    double lastSave_ = 0.0;
};

} // namespace dw
