#include "server/score_server.h"

#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "game/highscores/score_protocol.h"

namespace dw {

namespace sp = scoreproto;

struct ScoreStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
    std::mutex mutex;
};

ScoreStore::ScoreStore(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
    if (sqlite3_open_v2(file.c_str(), &impl_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open score database " + file.string() + ": " + sqlite3_errmsg(impl_->db));
    const char* schema =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE IF NOT EXISTS scores (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
        " score INTEGER NOT NULL, score2 INTEGER NOT NULL, created INTEGER NOT NULL DEFAULT (strftime('%s','now')));"
        "CREATE INDEX IF NOT EXISTS scores_rank ON scores (score DESC, id DESC);";
    char* err = nullptr;
    if (sqlite3_exec(impl_->db, schema, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error("cannot prepare score database: " + msg);
    }
    // Values only ever reach SQL as bound parameters.
    if (sqlite3_prepare_v2(impl_->db, "INSERT INTO scores (name, score, score2) VALUES (?1, ?2, ?3)", -1,
                           &impl_->insert, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(impl_->db, "SELECT name, score, score2 FROM scores ORDER BY score DESC, id DESC LIMIT ?1",
                           -1, &impl_->select, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot prepare statements: ") + sqlite3_errmsg(impl_->db));
}

ScoreStore::~ScoreStore() {
    sqlite3_finalize(impl_->insert);
    sqlite3_finalize(impl_->select);
    sqlite3_close(impl_->db);
}

bool ScoreStore::add(const ScoreRow& row) {
    std::lock_guard lock(impl_->mutex);
    sqlite3_reset(impl_->insert);
    sqlite3_bind_text(impl_->insert, 1, row.name.data(), static_cast<int>(row.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(impl_->insert, 2, row.score);
    sqlite3_bind_int(impl_->insert, 3, row.score2);
    return sqlite3_step(impl_->insert) == SQLITE_DONE;
}

std::vector<ScoreRow> ScoreStore::top(int limit) {
    std::lock_guard lock(impl_->mutex);
    std::vector<ScoreRow> out;
    sqlite3_reset(impl_->select);
    sqlite3_bind_int(impl_->select, 1, limit);
    while (sqlite3_step(impl_->select) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(impl_->select, 0));
        out.push_back({text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(impl_->select, 0))) : "",
                       sqlite3_column_int(impl_->select, 1), sqlite3_column_int(impl_->select, 2)});
    }
    return out;
}

struct ScoreServer::Impl {
    ScoreServerOptions options;
    std::unique_ptr<ScoreStore> store;
    std::unique_ptr<httplib::SSLServer> http;
    std::thread thread;
};

ScoreServer::ScoreServer(ScoreServerOptions options) : impl_(std::make_unique<Impl>()) {
    if (!sp::parseDecimal(options.secretKey) || options.secretKey.size() != 6)
        throw std::runtime_error("the secret key must be six decimal digits");
    impl_->options = std::move(options);
    impl_->store = std::make_unique<ScoreStore>(impl_->options.database);
}

ScoreServer::~ScoreServer() { stop(); }

std::string ScoreServer::storedName(const std::string& name) {
    std::string out;
    for (char c : name) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    if (out.size() > kMaxNameBytes) {
        size_t cut = kMaxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
        out.resize(cut);
    }
    return out;
}

std::string ScoreServer::handlePost(const std::string& name, const std::string& score, const std::string& score2,
                                    const std::string& hash) {
    const auto s = sp::parseDecimal(score), s2 = sp::parseDecimal(score2);
    if (!s || !s2 || score.find_first_not_of("-0123456789") != std::string::npos ||
        score2.find_first_not_of("-0123456789") != std::string::npos)
        return "bad score";
    const std::string expected = sp::toLower(sp::CreateHash(name + score + score2 + impl_->options.secretKey));
    // Compared in constant time: the hash is the only proof the post came from the game.
    unsigned diff = expected.size() ^ hash.size();
    for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(expected[i] ^ (i < hash.size() ? hash[i] : 0));
    if (diff != 0) return "bad hash";
    return impl_->store->add({storedName(name), *s, *s2}) ? "done" : "not stored";
}

std::string ScoreServer::handleFetch(const std::string& limitText) {
    int limit = 100;
    if (auto l = sp::parseDecimal(limitText)) limit = std::clamp(*l, 1, 100);
    std::string body;
    for (const auto& r : impl_->store->top(limit))
        body += storedName(r.name) + "\t" + std::to_string(r.score) + "\t" + std::to_string(r.score2) + "\n";
    return body;
}

int ScoreServer::start() {
    auto& o = impl_->options;
    impl_->http = std::make_unique<httplib::SSLServer>(o.certFile.c_str(), o.keyFile.c_str());
    if (!impl_->http->is_valid()) return -1;
    auto& http = *impl_->http;
    http.set_payload_max_length(16 * 1024);
    http.set_read_timeout(10, 0);
    http.Post("/duskward/PHP/postScore.php", [this](const httplib::Request& q, httplib::Response& res) {
        const std::string answer = handlePost(q.get_param_value("name"), q.get_param_value("score"),
                                              q.get_param_value("score2"), q.get_param_value("hash"));
        if (answer != "done") res.status = answer == "bad hash" ? 403 : 400;
        res.set_content(answer, "text/plain; charset=utf-8");
    });
    http.Post("/duskward/PHP/getHighscore.php", [this](const httplib::Request& q, httplib::Response& res) {
        res.set_content(handleFetch(q.get_param_value("limit")), "text/plain; charset=utf-8");
    });
    int port = o.port == 0 ? http.bind_to_any_port(o.host) : (http.bind_to_port(o.host, o.port) ? o.port : -1);
    if (port < 0) return -1;
    impl_->thread = std::thread([this] { impl_->http->listen_after_bind(); });
    for (int i = 0; i < 400 && !http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return port;
}

void ScoreServer::stop() {
    if (impl_->http) impl_->http->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace dw
