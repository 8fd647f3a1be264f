#pragma once
// The platform's social service as the high-score screen sees it: sign-in,
// leaderboards (read a range, player profiles, report a score) and the platform's
// own leaderboard and achievements views. Answers come through handlers on the
// game thread, delivered by poll(); a caller that may go away guards its handlers.
//
// Two implementations: LocalSocialService (a signed-in local player, leaderboards
// kept as files in the data directory) and ScriptedSocialService (a test double
// that answers with chosen delays, entries and values).
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"

namespace dw {

struct LeaderboardEntry {
    std::string playerId;
    int64_t value = 0;
};

struct PlayerProfile {
    std::string id;
    std::string userName;
};

// A leaderboard being read: its id and the range of places (1-based).
struct LeaderboardQuery {
    std::string id;
    int from = 1;
    int count = 10;
};

class SocialService {
public:
    virtual ~SocialService() = default;
    using Done = std::function<void(bool success)>;
    using ScoresLoaded = std::function<void(bool success, std::vector<LeaderboardEntry> entries)>;
    using ProfilesLoaded = std::function<void(std::vector<PlayerProfile> profiles)>;

    virtual void authenticate(Done done) = 0;
    virtual bool authenticated() const = 0;
    virtual std::string localUserName() const = 0;
    virtual std::string localPlayerId() const = 0;
    virtual void loadScores(const LeaderboardQuery& query, ScoresLoaded done) = 0;
    virtual void loadProfiles(const std::vector<std::string>& ids, ProfilesLoaded done) = 0;
    virtual void reportScore(int64_t value, const std::string& leaderboardId, Done done) = 0;
    // The platform's own screens, drawn over the running scene.
    virtual void showLeaderboardUI(Scene& scene) = 0;
    virtual void showAchievementsUI(Scene& scene) = 0;

    // Hands over the answers that are due by `now` (seconds of real time), in order.
    void poll(double now);
    bool busy() const { return !queue_.empty(); }
    // Where delays count from; apps set it to the engine's real-time clock. Unset,
    // the time of the last poll is used.
    std::function<double()> clock;

protected:
    // Queues an answer to be delivered by the first poll at or after `now + delay`.
    void answerLater(double delay, std::function<void()> answer);
    double lastNow_ = 0.0;

private:
    struct Pending {
        double due;
        uint64_t order;
        std::function<void()> answer;
    };
    std::deque<Pending> queue_;
    uint64_t nextOrder_ = 0;
};

// The platform service of a desktop build: the local player signs in (or not,
// by setting), leaderboards are files "<id>.tsv" under <dataDir>/leaderboards,
// one best value per player. The views are simple overlay screens.
class LocalSocialService : public SocialService {
public:
    struct Options {
        std::filesystem::path dataDir;  // the game's data directory
        bool signInSucceeds = true;
        std::string userName = "Player";
        std::string playerId = "local";
    };
    explicit LocalSocialService(Options options);

    void authenticate(Done done) override;
    bool authenticated() const override { return signedIn_; }
    std::string localUserName() const override { return options_.userName; }
    std::string localPlayerId() const override { return options_.playerId; }
    void loadScores(const LeaderboardQuery& query, ScoresLoaded done) override;
    void loadProfiles(const std::vector<std::string>& ids, ProfilesLoaded done) override;
    void reportScore(int64_t value, const std::string& leaderboardId, Done done) override;
    void showLeaderboardUI(Scene& scene) override;
    void showAchievementsUI(Scene& scene) override;

    // Whole board in place order; empty when the id is bad or the file is missing.
    std::vector<LeaderboardEntry> readBoard(const std::string& id) const;
    std::filesystem::path boardFile(const std::string& id) const;
    static bool validBoardId(const std::string& id);
    // Leaderboards the views list.
    std::vector<std::string> knownBoards = {"Test2_L"};

private:
    bool writeBoard(const std::string& id, const std::vector<LeaderboardEntry>& entries,
                    std::unordered_map<std::string, std::string> names) const;
    void showOverlay(Scene& scene, const std::string& title, const std::string& body);
    Options options_;
    bool signedIn_ = false;
};

// Test double: every answer after a chosen delay, with chosen entries and names.
class ScriptedSocialService : public SocialService {
public:
    bool signInSucceeds = true;
    bool reportSucceeds = true;
    double signInDelay = 0.0, scoresDelay = 0.0, profilesDelay = 0.0, reportDelay = 0.0;
    std::vector<LeaderboardEntry> entries;  // answered whatever the range asked
    std::string userName = "PlatformUser";
    std::string playerId = "me";
    // Profile names by player id; unknown ids answer "name-of-<id>".
    std::function<std::string(const std::string&)> nameOf;

    // What was asked, for tests.
    int signIns = 0;
    std::vector<LeaderboardQuery> queries;
    std::vector<std::vector<std::string>> profileRequests;
    std::vector<std::pair<int64_t, std::string>> reports;
    int leaderboardViews = 0, achievementViews = 0;

    void authenticate(Done done) override;
    bool authenticated() const override { return signedIn_; }
    std::string localUserName() const override { return userName; }
    std::string localPlayerId() const override { return playerId; }
    void loadScores(const LeaderboardQuery& query, ScoresLoaded done) override;
    void loadProfiles(const std::vector<std::string>& ids, ProfilesLoaded done) override;
    void reportScore(int64_t value, const std::string& leaderboardId, Done done) override;
    void showLeaderboardUI(Scene&) override { ++leaderboardViews; }
    void showAchievementsUI(Scene&) override { ++achievementViews; }

private:
    bool signedIn_ = false;
};

}  // namespace dw
