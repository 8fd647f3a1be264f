#pragma once
// A web service whose requests wait until the test replies: replies land in
// the next poll, in the order given; a request never replied to never answers.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/web.h"

namespace dwtest {

struct ManualWeb : dw::WebService {
    struct Request {
        std::string url;
        dw::FormFields fields;
        std::shared_ptr<dw::WebAnswer> answer;
        std::string field(const std::string& k) const {
            for (auto& [key, v] : fields)
                if (key == k) return v;
            return "<none>";
        }
    };
    std::vector<Request> requests;
    std::deque<std::pair<std::shared_ptr<dw::WebAnswer>, std::string>> ready;
    uint64_t delivered = 0;

    void post(const std::string& url, const dw::FormFields& fields, std::shared_ptr<dw::WebAnswer> answer) override {
        requests.push_back({url, fields, std::move(answer)});
    }
    void reply(size_t i, std::string text) { ready.emplace_back(requests.at(i).answer, std::move(text)); }
    void poll() override {
        for (auto& [a, t] : ready) {
            a->text = t;
            a->arrival = (1ull << 40) + ++delivered;
            a->done = true;
        }
        ready.clear();
    }
    bool busy() const override { return !ready.empty(); }
    size_t count(const std::string& pathPart) const {
        size_t n = 0;
        for (auto& r : requests) n += r.url.find(pathPart) != std::string::npos;
        return n;
    }
};

}  // namespace dwtest
