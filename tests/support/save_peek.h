#pragma once
// Reads one key of a save file straight from SQLite, beside a store that has it
// open (a second store on the same file would wait for the first to close).
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/data/store.h"

namespace dwtest {

inline std::optional<dw::SettingsStore::Value> peekSave(const std::filesystem::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<dw::SettingsStore::Value> out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT type, ival, fval, sval FROM kv WHERE key = ?1", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) {
                switch (sqlite3_column_int(st, 0)) {
                    case 0: out = static_cast<int32_t>(sqlite3_column_int64(st, 1)); break;
                    case 1: out = static_cast<float>(sqlite3_column_double(st, 2)); break;
                    default: {
                        auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
                        out = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, 3)));
                    }
                }
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// The int under `key`, or `fallback` when the file has no such int.
inline int32_t peekInt(const std::filesystem::path& file, const std::string& key, int32_t fallback = 0) {
    auto v = peekSave(file, key);
    const int32_t* i = v ? std::get_if<int32_t>(&*v) : nullptr;
    return i ? *i : fallback;
}

}  // namespace dwtest
