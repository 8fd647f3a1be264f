#include "engine/services/social_service.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "engine/core/ui.h"
#include "engine/services/platform_view_screen.h"

namespace dw {

// ---------------------------------------------------------------- answer queue

void SocialService::answerLater(double delay, std::function<void()> answer) {
    const double now = clock ? clock() : lastNow_;
    queue_.push_back({now + std::max(0.0, delay), nextOrder_++, std::move(answer)});
}

void SocialService::poll(double now) {
    lastNow_ = now;
    // One pass: answers queued by a handler wait for the next poll.
    std::vector<Pending> due;
    std::stable_sort(queue_.begin(), queue_.end(),
                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
    while (!queue_.empty() && queue_.front().due <= now + 1e-9) {
        due.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    for (auto& p : due) p.answer();
}

// ---------------------------------------------------------------- local service

LocalSocialService::LocalSocialService(Options options) : options_(std::move(options)) {}

bool LocalSocialService::validBoardId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

std::filesystem::path LocalSocialService::boardFile(const std::string& id) const {
    return options_.dataDir / "leaderboards" / (id + ".tsv");
}

namespace {
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}
}  // namespace

namespace {
std::unordered_map<std::string, std::string> readNames(const std::filesystem::path& file) {
    std::unordered_map<std::string, std::string> names;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto a = line.find('\t');
        const auto b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b != std::string::npos) names.emplace(line.substr(0, a), line.substr(b + 1));
    }
    return names;
}
}  // namespace

std::vector<LeaderboardEntry> LocalSocialService::readBoard(const std::string& id) const {
    std::vector<LeaderboardEntry> out;
    if (!validBoardId(id)) return out;
    std::ifstream in(boardFile(id));
    std::string line;
    while (std::getline(in, line)) {
        const auto a = line.find('\t');
        if (a == std::string::npos || a == 0) continue;
        const auto b = line.find('\t', a + 1);
        const std::string value = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        try {
            size_t used = 0;
            const long long v = std::stoll(value, &used);
            if (used != value.size()) continue;
            out.push_back({line.substr(0, a), static_cast<int64_t>(v)});
        } catch (const std::exception&) {
            continue;  // a damaged line costs that line only
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const LeaderboardEntry& x, const LeaderboardEntry& y) { return x.value > y.value; });
    return out;
}

bool LocalSocialService::writeBoard(const std::string& id, const std::vector<LeaderboardEntry>& entries,
                                    std::unordered_map<std::string, std::string> names) const {
    if (!validBoardId(id)) return false;
    std::error_code ec;
    const auto file = boardFile(id);
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto tmp = file.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::trunc);
        for (const auto& e : entries) {
            const std::string name = e.playerId == options_.playerId ? options_.userName : names[e.playerId];
            out << oneLine(e.playerId) << '\t' << e.value << '\t' << oneLine(name) << '\n';
        }
        out.flush();
        if (!out) {
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) std::filesystem::remove(tmp, ec);
    return !ec;
}

void LocalSocialService::authenticate(Done done) {
    signedIn_ = options_.signInSucceeds;
    const bool ok = signedIn_;
    answerLater(0.0, [done = std::move(done), ok] { if (done) done(ok); });
}

void LocalSocialService::loadScores(const LeaderboardQuery& query, ScoresLoaded done) {
    std::vector<LeaderboardEntry> all = signedIn_ ? readBoard(query.id) : std::vector<LeaderboardEntry>{};
    std::vector<LeaderboardEntry> range;
    const long long first = std::max(1, query.from) - 1;
    for (long long i = first; i < static_cast<long long>(all.size()) && i < first + std::max(0, query.count); ++i)
        range.push_back(all[static_cast<size_t>(i)]);
    const bool ok = signedIn_ && validBoardId(query.id);
    answerLater(0.0, [done = std::move(done), ok, range = std::move(range)]() mutable {
        if (done) done(ok, std::move(range));
    });
}

void LocalSocialService::loadProfiles(const std::vector<std::string>& ids, ProfilesLoaded done) {
    // Names kept beside the values; the local player's is always current.
    std::unordered_map<std::string, std::string> names;
    for (const auto& board : knownBoards) names.merge(readNames(boardFile(board)));
    std::vector<PlayerProfile> profiles;
    for (const auto& id : ids) {
        std::string name = id == options_.playerId ? options_.userName : names[id];
        profiles.push_back({id, name.empty() ? id : name});
    }
    answerLater(0.0, [done = std::move(done), profiles = std::move(profiles)]() mutable {
        if (done) done(std::move(profiles));
    });
}

void LocalSocialService::reportScore(int64_t value, const std::string& leaderboardId, Done done) {
    bool ok = signedIn_ && validBoardId(leaderboardId);
    if (ok) {
        auto entries = readBoard(leaderboardId);
        auto mine = std::find_if(entries.begin(), entries.end(),
                                 [&](const LeaderboardEntry& e) { return e.playerId == options_.playerId; });
        if (mine == entries.end()) entries.push_back({options_.playerId, value});
        else mine->value = std::max(mine->value, value);  // a leaderboard keeps each player's best
        std::stable_sort(entries.begin(), entries.end(),
                         [](const LeaderboardEntry& x, const LeaderboardEntry& y) { return x.value > y.value; });
        ok = writeBoard(leaderboardId, entries, readNames(boardFile(leaderboardId)));
    }
    answerLater(0.0, [done = std::move(done), ok] { if (done) done(ok); });
}

void LocalSocialService::showOverlay(Scene& scene, const std::string& title, const std::string& body) {
    if (SceneObject* old = scene.findPath("PlatformView")) scene.destroy(old);
    SceneObject* root = scene.createObject("PlatformView");
    root->addComponent<PlatformViewScreen>();
    auto* panel = root->addComponent<Image>();
    panel->size = {900, 600};
    panel->color = {0.05f, 0.05f, 0.1f, 0.92f};
    SceneObject* text = scene.createObject("Text", root);
    auto* t = text->addComponent<Text>();
    t->text = title + "\n\n" + body;
    t->size = {860, 520};
    t->alignment = TextAlignment::Left;
    t->fontSize = 22;
    SceneObject* close = scene.createObject("Close", root);
    auto* b = close->addComponent<Button>();
    b->anchor = {0.5f, 0.12f};
    b->size = {200, 50};
    b->onClick.push_back(HandlerBinding{ObjRef(root), "Close"});
}

void LocalSocialService::showLeaderboardUI(Scene& scene) {
    std::string body;
    for (const auto& board : knownBoards) {
        body += board + "\n";
        int place = 1;
        for (const auto& e : readBoard(board)) {
            if (place > 10) break;
            body += "  " + std::to_string(place++) + ". " + (e.playerId == options_.playerId ? options_.userName : e.playerId) +
                    "  " + std::to_string(e.value) + "\n";
        }
        if (place == 1) body += "  (no scores yet)\n";
    }
    showOverlay(scene, "Leaderboards", body);
}

void LocalSocialService::showAchievementsUI(Scene& scene) {
    showOverlay(scene, "Achievements", "No achievements yet.");
}

// ---------------------------------------------------------------- test double

void ScriptedSocialService::authenticate(Done done) {
    ++signIns;
    const bool ok = signInSucceeds;
    answerLater(signInDelay, [this, done = std::move(done), ok] {
        signedIn_ = ok;
        if (done) done(ok);
    });
}

void ScriptedSocialService::loadScores(const LeaderboardQuery& query, ScoresLoaded done) {
    queries.push_back(query);
    auto copy = entries;
    answerLater(scoresDelay, [done = std::move(done), copy = std::move(copy)]() mutable {
        if (done) done(true, std::move(copy));
    });
}

void ScriptedSocialService::loadProfiles(const std::vector<std::string>& ids, ProfilesLoaded done) {
    profileRequests.push_back(ids);
    std::vector<PlayerProfile> profiles;
    for (const auto& id : ids) profiles.push_back({id, nameOf ? nameOf(id) : "name-of-" + id});
    answerLater(profilesDelay, [done = std::move(done), profiles = std::move(profiles)]() mutable {
        if (done) done(std::move(profiles));
    });
}

void ScriptedSocialService::reportScore(int64_t value, const std::string& leaderboardId, Done done) {
    reports.emplace_back(value, leaderboardId);
    const bool ok = reportSucceeds;
    answerLater(reportDelay, [done = std::move(done), ok] { if (done) done(ok); });
}

}  // namespace dw
