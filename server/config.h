#pragma once
// The score server's settings. Each one has a name used in three places:
//   settings file {"name": "value"}       (--config FILE, or DUSKWARD_SCORE_CONFIG; a JSON
//                                          object of texts, the game's form; older
//                                          "name = value" lines are read with a warning)
//   environment   DUSKWARD_SCORE_NAME     (upper case)
//   command line  --name value            (or --name=value; dashes for underscores;
//                                          booleans need no value)
// Later sources win: defaults, file, environment, command line. The secret is
// never accepted on the command line (it would show in the process list) and
// never written anywhere by the server.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dw::scoreserver {

struct ServerConfig {
    // Listeners. TLS needs cert + key; plain HTTP is for running behind a
    // reverse proxy and binds loopback only unless http_public is set.
    std::string host = "127.0.0.1";
    int port = 8443;  // TLS; 0 picks a free port
    std::string cert, key;
    bool tls = true;  // false when no cert and key are given
    std::string httpHost = "127.0.0.1";
    int httpPort = -1;  // -1: no plain listener
    bool httpPublic = false;

    std::string database = "scores.sqlite";  // a file, or postgresql://... for PostgreSQL
    std::string databasePassword;            // PostgreSQL; never in the URL
    std::string secretKey;                   // six decimal digits
    bool allowDefaultSecret = false;
    std::vector<std::string> readableSecretFiles;  // for the warning

    int threads = 0;  // 0: one per core, at most 8
    int backlog = 1024;
    int maxConnections = 16384;
    int maxConnectionsPerAddress = 1024;
    int maxHandshakes = 1024;  // under way at once; more hellos wait their turn
    double handshakeTimeout = 5;   // seconds
    double requestTimeout = 10;    // first byte to last byte of one request
    double idleTimeout = 30;       // keep-alive wait for the next request
    double writeTimeout = 10;
    double drainTimeout = 4;       // SIGTERM: in-flight requests get this long
    // Refused connections that read their client's rest for a moment, so it
    // sees the refusal rather than a reset; past this many at once they close.
    int maxLingering = 256;
    int maxHeaderBytes = 8192;
    int maxHeaders = 64;
    int maxBodyBytes = 16384;

    double postRate = 1;     // posts per second per address, refilled continuously; 0: no limit
    double postBurst = 20;   // bucket size
    double duplicateWindow = 10;  // seconds; identical posts inside it are stored once
    int busyTimeoutMs = 5000;     // SQLite: how long a write waits for a lock
    int maxPendingPosts = 20000;  // queued for the database; beyond it posts are refused
    int databaseReaders = 2;      // PostgreSQL: connections that answer fetches

    std::vector<std::string> corsOrigins;  // "*" allows any
    bool trustProxy = false;  // client address from X-Forwarded-For when the peer is loopback
    std::string accessLog = "-";  // "-" standard error, "off", or a file
    int64_t accessLogMaxBytes = 64ll << 20;  // then the file moves to FILE.1; 0: no cap

    // Started as root: drop to this user once listening (or run on as root
    // only when told to).
    std::string user;
    bool allowRoot = false;
    bool groupReadable = false;  // files 0640 instead of 0600
    // SIGTERM: /health answers 503 "draining" this long, while everything
    // else is served, so a load balancer moves away before the drain.
    double drainNotice = 0;
};

// What --version prints; the wire protocol is the game's and does not change with it.
inline constexpr const char* kServerVersion = "duskward-score-server 1.1";

struct ConfigSources {
    std::vector<std::string> args;                      // without the program name
    std::function<const char*(const char*)> getenv;     // null: the process environment
};

struct ConfigResult {
    ServerConfig config;
    std::vector<std::string> errors;    // any error: do not start
    std::vector<std::string> warnings;  // hold no secret
    bool help = false;
    bool version = false;
    std::vector<std::string> rest;      // positional arguments (the moderation command)
};

// `forServing`: the secret and listener checks apply (the moderation command
// needs only the database).
ConfigResult loadConfig(const ConfigSources& sources, bool forServing = true);
std::string helpText();

// Strict forms: digits only, in range; "0x10", "1e3", " 5", "+5" are refused.
bool parsePort(const std::string& text, int& out);
bool parseInt(const std::string& text, int min, int max, int& out);
bool parseSeconds(const std::string& text, double min, double max, double& out);
bool parseBool(const std::string& text, bool& out);

}  // namespace dw::scoreserver
