// The access log: lines of many threads in time order, a file that moves
// aside once full, lines it cannot keep counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "server/server_log.h"
#include "server_support.h"

using namespace svtest;

TEST(ScoreServerLog, ThreadsLinesComeOutInTimeOrderAndTheFileRotatesBySize) {
    ScratchDir d;
    const std::string file = d.path("access.log");
    std::atomic<uint64_t> dropped{0};
    {
        dw::scoreserver::ServerLog log(file, 64 << 10, &dropped);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                auto& channel = log.channel();
                for (int i = 0; i < 3000; ++i) {
                    log.access(channel, "thread " + std::to_string(t) + " line " + std::to_string(i));
                    if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
                }
            });
        for (auto& t : threads) t.join();
        log.flush();
    }
    EXPECT_TRUE(std::filesystem::exists(file + ".1")) << "full, it moved aside";
    EXPECT_LE(std::filesystem::file_size(file + ".1"), (64u << 10) + (1u << 20));
    // Each file in time order; the rotated one before the current one.
    std::string last;
    size_t lines = 0;
    for (const auto& f : {file + ".1", file}) {
        std::istringstream in(slurp(f));
        for (std::string line; std::getline(in, line); ++lines) {
            const std::string stamp = line.substr(0, 24);
            EXPECT_LE(last, stamp) << line;
            last = stamp;
        }
    }
    EXPECT_GT(lines, 0u);
    EXPECT_EQ(dropped.load(), 0u);
}
