#pragma once
// The self-hostable score server: the game's two form posts over HTTPS, scores
// kept in SQLite.
//   POST /duskward/PHP/postScore.php    name, score, score2, hash -> "done" when stored
//   POST /duskward/PHP/getHighscore.php limit (1..100)            -> "name\tscore\tscore2\n" rows, best first
// A post is stored only when its hash is the MD5 of name, score, score2 and the
// shared secret. Names are stored with tabs, line feeds and carriage returns as
// blanks (the table format has no escape for them) and cut to kMaxNameBytes.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dw {

struct ScoreServerOptions {
    std::filesystem::path database;
    std::string secretKey;  // six decimal digits, shared with the game
    std::string certFile, keyFile;
    std::string host = "127.0.0.1";
    int port = 8443;  // 0: any free port
};

struct ScoreRow {
    std::string name;
    int score = 0;
    int score2 = 0;
};

class ScoreStore {
public:
    explicit ScoreStore(const std::filesystem::path& file);  // throws std::runtime_error
    ~ScoreStore();
    bool add(const ScoreRow& row);
    std::vector<ScoreRow> top(int limit);
private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class ScoreServer {
public:
    static constexpr size_t kMaxNameBytes = 64;
    explicit ScoreServer(ScoreServerOptions options);  // throws std::runtime_error
    ~ScoreServer();
    // Binds and serves on a thread of its own; returns the port, or -1.
    int start();
    void stop();
    // The checks of a post, without the network: "done" or the reason it was refused.
    std::string handlePost(const std::string& name, const std::string& score, const std::string& score2,
                           const std::string& hash);
    std::string handleFetch(const std::string& limit);
    static std::string storedName(const std::string& name);
private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dw
