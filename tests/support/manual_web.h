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
    struct Reply {
        std::shared_ptr<dw::WebAnswer> answer;
        int status;
        std::string body;
    };
    std::deque<Reply> ready;
    uint64_t delivered = 0;

    void post(const std::string& url, const dw::FormFields& fields, std::shared_ptr<dw::WebAnswer> answer) override {
        requests.push_back({url, fields, std::move(answer)});
    }
    // A 200 answer with `text`; "" stands for no answer at all.
    void reply(size_t i, std::string text) {
        const int status = text.empty() ? 0 : 200;
        ready.push_back({requests.at(i).answer, status, std::move(text)});
    }
    // An answer with an HTTP status and its body.
    void answer(size_t i, int status, std::string body) {
        ready.push_back({requests.at(i).answer, status, std::move(body)});
    }
    void poll() override {
        for (auto& r : ready) {
            dw::settleWebAnswer(*r.answer, r.status, r.body);
            r.answer->arrival = (1ull << 40) + ++delivered;
            r.answer->done = true;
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
