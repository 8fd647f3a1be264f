#include "server/config.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/command_line.h"
#include "protocol/score_protocol.h"

namespace dw::scoreserver {

namespace {

using Apply = std::function<std::string(const std::string&, ServerConfig&)>;  // "" or an error

// One row of the table. The name is the form with underscores used in the config file; envName and
// the option parser convert to and from it. An empty value text makes the option a flag that takes
// no following argument. apply returns an empty string on success, or a phrase that completes a
// message such as "port must be ...".
struct Setting {
    const char* name;
    const char* value;  // "" for a flag
    const char* help;
    Apply apply;
    bool secret = false;  // never from the command line
};

// Also strips \r, so a config file with Windows line ends reads the same. Blank text needs the
// early return, because substr would throw out_of_range when given npos as its start.
std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

Apply text(std::string ServerConfig::*field) {
    return [field](const std::string& v, ServerConfig& c) {
        c.*field = v;
        return std::string();
    };
}
// The bounds are captured by value because the returned function lives on in the static table
// after these arguments are gone. A refused value leaves the field as the default or an earlier
// source set it.
Apply integer(int ServerConfig::*field, int min, int max) {
    return [=](const std::string& v, ServerConfig& c) {
        return parseInt(v, min, max, c.*field) ? std::string()
                                                : "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    };
}
Apply port(int ServerConfig::*field) {
    return [=](const std::string& v, ServerConfig& c) {
        return parsePort(v, c.*field) ? std::string() : std::string("a port number from 0 to 65535");
    };
}
Apply seconds(double ServerConfig::*field, double min, double max) {
    return [=](const std::string& v, ServerConfig& c) {
        // The stream prints bounds briefly, 0.01 rather than the 0.010000 that to_string gives.
        std::ostringstream range;
        range << "a number of seconds from " << min << " to " << max;
        return parseSeconds(v, min, max, c.*field) ? std::string() : range.str();
    };
}
Apply boolean(bool ServerConfig::*field) {
    return [=](const std::string& v, ServerConfig& c) {
        return parseBool(v, c.*field) ? std::string() : std::string("1, 0, true, false, yes, no, on or off");
    };
}

const std::vector<Setting>& settings() {
    static const std::vector<Setting> all = {
        {"host", "ADDR", "TLS listener address (default 127.0.0.1; 0.0.0.0 or :: for every interface)", text(&ServerConfig::host)},
        {"port", "N", "TLS listener port (default 8443; 0: any free port)", port(&ServerConfig::port)},
        {"cert", "FILE", "certificate chain (PEM) for TLS; reloaded on SIGHUP", text(&ServerConfig::cert)},
        {"key", "FILE", "private key (PEM) for TLS; reloaded on SIGHUP", text(&ServerConfig::key)},
        {"http_port", "N", "also serve plain HTTP on this port, for a reverse proxy (default: off)", port(&ServerConfig::httpPort)},
        {"http_host", "ADDR", "plain HTTP listener address (default 127.0.0.1; loopback only unless --http-public)", text(&ServerConfig::httpHost)},
        {"http_public", "", "allow the plain HTTP listener on a non-loopback address", boolean(&ServerConfig::httpPublic)},
        {"database", "FILE|URL", "SQLite file (default scores.sqlite) or postgresql://user@host:port/db", text(&ServerConfig::database)},
        {"secret_key", "DIGITS", "the six-digit secret shared with the game (file or environment only)",
         [](const std::string& v, ServerConfig& c) {
             c.secretKey = trim(v);
             return std::string();
         },
         true},
        {"secret_file", "FILE", "read the secret from this file",
         [](const std::string& v, ServerConfig& c) {
             std::ifstream in(v);
             if (!in) return std::string("a readable file");
             struct stat st {};
             if (stat(v.c_str(), &st) == 0 && (st.st_mode & 0007)) c.readableSecretFiles.push_back(v);
             std::string line;
             std::getline(in, line);
             c.secretKey = trim(line);
             return std::string();
         }},
        {"database_password", "TEXT", "PostgreSQL password (file or environment only; or PGPASSWORD, PGPASSFILE)",
         text(&ServerConfig::databasePassword), true},
        {"database_password_file", "FILE", "read the PostgreSQL password from this file",
         [](const std::string& v, ServerConfig& c) {
             std::ifstream in(v);
             if (!in) return std::string("a readable file");
             struct stat st {};
             if (stat(v.c_str(), &st) == 0 && (st.st_mode & 0007)) c.readableSecretFiles.push_back(v);
             std::string line;
             std::getline(in, line);
             c.databasePassword = trim(line);
             return std::string();
         }},
        {"allow_default_secret", "", "serve with the public default secret (local testing only)", boolean(&ServerConfig::allowDefaultSecret)},
        {"threads", "N", "network threads (default 0: one per core this process may run on, at most 8)", integer(&ServerConfig::threads, 0, 256)},
        {"backlog", "N", "listen backlog (default 1024, at least 511)", integer(&ServerConfig::backlog, 511, 65535)},
        {"max_connections", "N", "open connections at most (default 16384)", integer(&ServerConfig::maxConnections, 1, 1000000)},
        {"max_connections_per_address", "N", "open connections per client address (IPv6: per /64) (default 1024)",
         integer(&ServerConfig::maxConnectionsPerAddress, 1, 1000000)},
        {"max_handshakes", "N", "TLS handshakes under way at once, the rest wait their turn (default 1024)",
         integer(&ServerConfig::maxHandshakes, 1, 1000000)},
        {"handshake_timeout", "S", "TLS handshake deadline (default 5)", seconds(&ServerConfig::handshakeTimeout, 0.01, 600)},
        {"request_timeout", "S", "deadline for a whole request, first byte to last (default 10)", seconds(&ServerConfig::requestTimeout, 0.01, 600)},
        {"idle_timeout", "S", "keep-alive wait for the next request (default 30)", seconds(&ServerConfig::idleTimeout, 0.01, 3600)},
        {"write_timeout", "S", "deadline for sending an answer (default 10)", seconds(&ServerConfig::writeTimeout, 0.01, 600)},
        {"drain_timeout", "S", "on SIGTERM, time left to requests in flight (default 4, at most 4.5)", seconds(&ServerConfig::drainTimeout, 0, 4.5)},
        {"max_header_bytes", "N", "request line and headers together (default 8192)", integer(&ServerConfig::maxHeaderBytes, 256, 1 << 20)},
        {"max_headers", "N", "header fields per request (default 64)", integer(&ServerConfig::maxHeaders, 1, 10000)},
        {"max_body_bytes", "N", "request body (default 16384)", integer(&ServerConfig::maxBodyBytes, 64, 1 << 24)},
        {"post_rate", "R", "posts per second per client address (default 1; 0: no limit)", seconds(&ServerConfig::postRate, 0, 1e6)},
        {"post_burst", "N", "posts an address may send at once (default 20)", seconds(&ServerConfig::postBurst, 1, 1e6)},
        {"duplicate_window", "S", "identical posts within this time are stored once (default 10; 0: off)",
         seconds(&ServerConfig::duplicateWindow, 0, 86400)},
        {"busy_timeout", "MS", "SQLite: how long a write waits for another writer (default 5000)", integer(&ServerConfig::busyTimeoutMs, 0, 600000)},
        {"max_pending_posts", "N", "posts waiting for the database before new ones are refused (default 20000)",
         integer(&ServerConfig::maxPendingPosts, 1, 10000000)},
        {"database_readers", "N", "PostgreSQL: connections answering fetches (default 2)", integer(&ServerConfig::databaseReaders, 1, 64)},
        {"cors_origins", "LIST", "origins allowed to post from a browser, comma-separated (\"*\": any)",
         [](const std::string& v, ServerConfig& c) {
             c.corsOrigins.clear();
             std::stringstream in(v);
             std::string item;
             while (std::getline(in, item, ','))
                 if (!trim(item).empty()) c.corsOrigins.push_back(trim(item));
             return std::string();
         }},
        {"trust_proxy", "", "take the client address from X-Forwarded-For when the peer is loopback", boolean(&ServerConfig::trustProxy)},
        {"access_log", "FILE", "access log: - (standard error, default), off, or a file (reopened on SIGHUP)", text(&ServerConfig::accessLog)},
        {"access_log_max_bytes", "N", "past this size the access log file moves to FILE.1 (default 67108864; 0: no cap)",
         [](const std::string& v, ServerConfig& c) {
             if (v.empty() || v.size() > 15 || v.find_first_not_of("0123456789") != std::string::npos) return std::string("a number of bytes");
             c.accessLogMaxBytes = std::stoll(v);
             return std::string();
         }},
        {"user", "NAME", "started as root: serve as this user once listening", text(&ServerConfig::user)},
        {"allow_root", "", "started as root without --user: serve as root anyway (a container's namespaced root)",
         boolean(&ServerConfig::allowRoot)},
        {"group_readable", "", "database and log files readable by the group (0640; default 0600)", boolean(&ServerConfig::groupReadable)},
        {"drain_notice", "S", "on SIGTERM, /health answers 503 draining this long before the drain (default 0)",
         seconds(&ServerConfig::drainNotice, 0, 60)},
    };
    return all;
}

const Setting* find(const std::string& name) {
    for (const auto& s : settings())
        if (name == s.name) return &s;
    return nullptr;
}

std::string envName(const std::string& name) {
    std::string out = "DUSKWARD_SCORE_";
    for (char c : name) out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return out;
}

// Reads the host as text and resolves no names, so a host name other than localhost counts as not
// loopback. For IPv4 the first octet must be 127, taken from the top byte once ntohl has put the
// address in host order; for IPv6 only the single loopback address passes.
bool isLoopback(const std::string& host) {
    if (host == "localhost") return true;
    in_addr a4{};
    if (inet_pton(AF_INET, host.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    return inet_pton(AF_INET6, host.c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6);
}

// userinfo with a password, or a password parameter.
bool urlHoldsPassword(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos || url.compare(0, 8, "postgres") != 0)
        return false;
    std::string lower = url;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower.find("password=") != std::string::npos) return true;
    const size_t at = url.find('@', scheme + 3);
    const size_t slash = url.find('/', scheme + 3);
    if (at == std::string::npos || (slash != std::string::npos && slash < at)) return false;
    return url.find(':', scheme + 3) < at;
}

}  // namespace

// Nine digits at most keep the value below 1,000,000,000, so neither strtol nor the cast to int
// can overflow. Leading zeros count toward the nine. out is written on success alone, which the
// settings rely on to keep their previous value.
bool parseInt(const std::string& text, int min, int max, int& out) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < min || v > max) return false;
    out = static_cast<int>(v);
    return true;
}

bool parsePort(const std::string& text, int& out) { return parseInt(text, 0, 65535, out); }

bool parseSeconds(const std::string& text, double min, double max, double& out) {
    // Plain decimals only: digits, at most one point.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find('.') != text.rfind('.') || text == ".")
        return false;
    // A long run of digits can overflow to infinity, which the isfinite test refuses. Both .5 and
    // 5. are accepted.
    const double v = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v) || v < min || v > max) return false;
    out = v;
    return true;
}

// Only these lower-case spellings pass. The result says whether the text was understood; the value
// itself goes to out, which stays untouched on failure.
bool parseBool(const std::string& text, bool& out) {
    if (text == "1" || text == "true" || text == "yes" || text == "on") return out = true, true;
    if (text == "0" || text == "false" || text == "no" || text == "off") return out = false, true;
    return false;
}

namespace {

std::string flagName(const char* name) {
    std::string flag = std::string("--") + name;
    std::replace(flag.begin(), flag.end(), '_', '-');
    return flag;
}

// Every setting as a flag, each value checked as the file's and the
// environment's are.
CommandLine commandLine(ServerConfig& c, bool& version, std::string& configFile, std::vector<std::string>& rest) {
    CommandLine line(
        "duskward-score-server: the game's score server (the two form posts of the score protocol)\n\n"
        "usage: duskward-score-server [options]                 serve\n"
        "       duskward-score-server [options] moderate COMMAND  change the table, also while it serves:\n"
        "         list [N] [NAME]    the best N rows (default 100), or only NAME's: id, time, name, score, score2\n"
        "         delete ID...       remove rows\n"
        "         ban NAME           refuse NAME's posts from now on and remove its rows\n"
        "         unban NAME\n"
        "         bans               the banned names\n\n"
        "Every option is also a setting of the settings file (a JSON object of texts, {\"name\": \"value\"})\n"
        "and an environment variable (DUSKWARD_SCORE_NAME); the command line wins over the environment,\n"
        "which wins over the file.\n");
    line.underscoresAsDashes().positional(rest);
    line.text("--config", "FILE", "read settings from FILE (or DUSKWARD_SCORE_CONFIG)", configFile)
        .flag("--version", "print the version and exit", version);
    for (const auto& s : settings()) {
        auto take = [&s, &c](const std::string& v) {
            const std::string err = s.apply(v, c);
            return err.empty() ? err : s.name + std::string(" must be ") + err;
        };
        const std::string flag = flagName(s.name);
        if (s.secret)
            line.refused(flag.c_str(), (std::string("(") + s.name + ")").c_str(), s.help,
                         "the secret is not taken on the command line; use --secret-file, the settings file or "
                         "DUSKWARD_SCORE_SECRET_KEY");
        else if (!*s.value)
            line.toggle(flag.c_str(), s.help, take);
        else
            line.custom(flag.c_str(), s.value, s.help, take);
    }
    return line;
}

constexpr size_t kMaxConfigBytes = 1u << 20;

// The settings file: a JSON object of texts, as the game's own settings file.
// The older "name = value" lines are still read, with a warning.
void readConfigFile(const std::string& file, ConfigResult& r) {
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) {
        text.resize(kMaxConfigBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
    }
    if (!in && !in.eof()) {
        r.errors.push_back("cannot read the settings file " + file);
        return;
    }
    if (text.size() > kMaxConfigBytes) {
        r.errors.push_back(file + " is larger than a settings file may be (1 MiB)");
        return;
    }
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // an editor's byte-order mark
    auto apply = [&](const Setting& s, const std::string& value, const std::string& where) {
        const std::string err = s.apply(value, r.config);
        if (!err.empty()) r.errors.push_back(where + ": " + s.name + " must be " + err);
    };
    bool holdsSecret = false;
    if (const size_t first = text.find_first_not_of(" \t\r\n"); first != std::string::npos && text[first] == '{') {
        const auto doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            r.errors.push_back(file + " is not a JSON object of settings");
            return;
        }
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const std::string& name = it.key();
            const Setting* s = find(name);
            const bool plain = std::all_of(name.begin(), name.end(), [](unsigned char ch) { return ch >= ' ' && ch < 0x7F; });
            if (!s) {
                r.errors.push_back(file + ": not a setting: " + (plain ? name : "(a name that is not plain text)"));
            } else if (!it.value().is_string()) {
                r.errors.push_back(file + ": " + name + " must be text (\"" + name + "\": \"...\")");
            } else {
                holdsSecret |= s->secret;
                apply(*s, trim(it.value().get<std::string>()), file);
            }
        }
    } else {
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        bool any = false;
        while (std::getline(lines, line)) {
            ++number;
            line = trim(line);
            if (line.empty() || line[0] == '#') continue;
            any = true;
            const std::string where = file + ":" + std::to_string(number);
            const size_t eq = line.find('=');
            const std::string name = trim(line.substr(0, eq));
            const Setting* s = eq == std::string::npos ? nullptr : find(name);
            if (!s) {
                r.errors.push_back(where + ": not a setting: " + (eq == std::string::npos ? line : name));
                continue;
            }
            holdsSecret |= s->secret;
            apply(*s, trim(line.substr(eq + 1)), where);
        }
        if (any)
            r.warnings.push_back(file + " is in the older \"name = value\" form: it is read, but write it as a JSON "
                                 "object of texts ({\"http_port\": \"8080\"}), the settings file's form");
    }
    struct stat st {};
    if (holdsSecret && stat(file.c_str(), &st) == 0 && (st.st_mode & 0077))
        r.warnings.push_back(file + " holds the secret but others may read it (chmod 600)");
}

}  // namespace

ConfigResult loadConfig(const ConfigSources& sources, bool forServing) {
    ConfigResult r;
    auto getenv = sources.getenv ? sources.getenv : [](const char* n) -> const char* { return std::getenv(n); };
    auto apply = [&](const Setting& s, const std::string& value, const std::string& where) {
        const std::string err = s.apply(value, r.config);
        if (!err.empty()) r.errors.push_back(where + ": " + s.name + " must be " + err);
    };

    // The settings file named on the command line, else in the environment; read
    // first, since the command line wins over it.
    std::string configFile;
    if (const char* f = getenv("DUSKWARD_SCORE_CONFIG")) configFile = f;
    for (size_t i = 0; i < sources.args.size(); ++i) {
        const std::string& a = sources.args[i];
        if (a == "--config" && i + 1 < sources.args.size()) configFile = sources.args[++i];
        else if (a.rfind("--config=", 0) == 0) configFile = a.substr(9);
    }
    if (!configFile.empty()) readConfigFile(configFile, r);

    for (const auto& s : settings())
        if (const char* v = getenv(envName(s.name).c_str())) apply(s, v, envName(s.name));

    std::string configAgain;
    CommandLine line = commandLine(r.config, r.version, configAgain, r.rest);
    line.parse(sources.args, r.errors);
    r.help = line.helpAsked();

    auto& c = r.config;
    if (c.cert.empty() != c.key.empty()) r.errors.push_back("TLS needs both --cert and --key");
    c.tls = !c.cert.empty() && !c.key.empty();
    if (c.database.empty()) r.errors.push_back("database must not be empty");
    for (const auto& f : c.readableSecretFiles)
        r.warnings.push_back(f + " holds a secret but everyone may read it (chmod 600)");
    if (urlHoldsPassword(c.database))
        r.errors.push_back("the database URL holds a password, which shows in the process list; give it in "
                           "--database-password-file, DUSKWARD_SCORE_DATABASE_PASSWORD or PGPASSWORD");
    if (!forServing || r.help || r.version) return r;

    if (!c.tls && c.httpPort < 0) r.errors.push_back("nothing to serve on: give --cert and --key, or --http-port");
    if (c.httpPort >= 0 && !c.httpPublic && !isLoopback(c.httpHost))
        r.errors.push_back("plain HTTP listens on loopback only (" + c.httpHost +
                           " is not); put it behind a proxy, or pass --http-public");
    if (c.tls && c.httpPort >= 0 && c.httpPort != 0 && c.httpPort == c.port && c.httpHost == c.host)
        r.errors.push_back("the TLS and plain HTTP listeners need different ports");
    if (c.secretKey.empty()) {
        if (c.allowDefaultSecret) {
            c.secretKey = scoreproto::kDefaultSecretKey;
            r.warnings.push_back("serving with the public default secret: for local testing only");
        } else {
            r.errors.push_back("no secret: set DUSKWARD_SCORE_SECRET_KEY, secret_key in the settings file, or --secret-file "
                               "(--allow-default-secret for local testing)");
        }
    } else if (!scoreproto::isSecretKey(c.secretKey)) {
        r.errors.push_back("the secret must be exactly six decimal digits");
    } else if (c.secretKey == scoreproto::kDefaultSecretKey) {
        if (c.allowDefaultSecret) r.warnings.push_back("serving with the public default secret: for local testing only");
        else r.errors.push_back("the secret is the public default; choose another (or --allow-default-secret for local testing)");
    }
    return r;
}

std::string helpText() {
    ServerConfig scratch;
    bool version = false;
    std::string file;
    std::vector<std::string> rest;
    return commandLine(scratch, version, file, rest).help() +
           "\nThe secret is also read from DUSKWARD_SCORE_SECRET_KEY, the game's own setting. It is never logged.\n"
           "Signals: SIGTERM or SIGINT drain and exit within 5 s (after --drain-notice); SIGHUP reloads the certificate and\n"
           "reopens the access log. Listening sockets handed over by systemd (LISTEN_FDS) are used instead of binding.\n"
           "Endpoints: POST " "/duskward/PHP/postScore.php, POST /duskward/PHP/getHighscore.php, GET /health,\n"
           "GET /metrics (Prometheus text; answered to loopback clients only).\n";
}

}  // namespace dw::scoreserver
