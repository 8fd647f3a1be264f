#include "server/moderation.h"

#include <ctime>

#include "server/score_database.h"

namespace dw::scoreserver {

namespace {

std::string when(int64_t unix) {
    const std::time_t t = static_cast<std::time_t>(unix);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Rows written by older servers may hold anything: show it, do not obey it.
std::string shown(const std::string& name) {
    std::string out;
    // Unsigned, because a signed char would put UTF-8 bytes from 0x80 up below 0x20 and escape
    // them. Tabs and newlines are escaped too, as \x09 and \x0A, which keeps a listed row on one
    // line with its columns intact.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

constexpr const char* kUsage =
    "usage: duskward-score-server moderate list [N] [NAME] | delete ID... | ban NAME | unban NAME | bans\n";

}  // namespace

int runModeration(const ServerConfig& config, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return 2;
    }
    const std::string& cmd = args[0];
    try {
        DatabaseOptions options;
        options.busyTimeoutMs = config.busyTimeoutMs;
        options.password = config.databasePassword;
        auto db = openScoreDatabase(config.database, options);
        if (cmd == "list" && args.size() <= 3) {
            int limit = 100;
            std::string name;
            size_t next = 1;
            if (args.size() > 1 && parseInt(args[1], 1, 1000000, limit)) next = 2;
            if (args.size() > next) name = cleanName(args[next]);
            if (args.size() > next + 1) {
                err << kUsage;
                return 2;
            }
            for (const auto& r : db->list(limit, name))
                out << r.id << '\t' << when(r.created) << '\t' << shown(r.name) << '\t' << r.score << '\t' << r.score2 << '\n';
            return 0;
        }
        if (cmd == "delete" && args.size() >= 2) {
            std::vector<int64_t> ids;
            for (size_t i = 1; i < args.size(); ++i) {
                const auto& a = args[i];
                if (a.empty() || a.size() > 18 || a.find_first_not_of("0123456789") != std::string::npos) {
                    err << "not a row id: " << a << '\n';
                    return 2;
                }
                ids.push_back(std::stoll(a));
            }
            out << "removed " << db->removeRows(ids) << " of " << ids.size() << " rows\n";
            return 0;
        }
        if (cmd == "ban" && args.size() == 2) {
            const std::string name = cleanName(args[1]);
            out << "banned \"" << name << "\"; removed " << db->ban(name) << " rows\n";
            return 0;
        }
        if (cmd == "unban" && args.size() == 2) {
            const std::string name = cleanName(args[1]);
            if (!db->unban(name)) {
                err << "\"" << name << "\" was not banned\n";
                return 1;
            }
            out << "unbanned \"" << name << "\"\n";
            return 0;
        }
        if (cmd == "bans" && args.size() == 1) {
            for (const auto& n : db->bans()) out << shown(n) << '\n';
            return 0;
        }
    } catch (const std::exception& e) {
        err << "duskward-score-server: " << e.what() << '\n';
        return 1;
    }
    err << kUsage;
    return 2;
}

}  // namespace dw::scoreserver
