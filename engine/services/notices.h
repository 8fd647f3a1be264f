#pragma once
// Short messages for the player that the engine itself cannot draw: a save that
// is not being written, a damaged save kept aside, a scene that could not be
// opened. The client draws them over everything; the driver reports them.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

struct Notice {
    std::string id;    // one notice per id: showing an id again replaces its text
    std::string text;
    double until = 0;  // the real time at which it goes; 0 = until cleared
};

class Notices {
public:
    void show(std::string_view id, std::string text, double until = 0) {
        for (Notice& n : list_)
            if (n.id == id) {
                n.text = std::move(text);
                n.until = until;
                return;
            }
        list_.push_back({std::string(id), std::move(text), until});
    }
    void clear(std::string_view id) {
        std::erase_if(list_, [&](const Notice& n) { return n.id == id; });
    }
    void expire(double realNow) {
        std::erase_if(list_, [&](const Notice& n) { return n.until > 0 && realNow >= n.until; });
    }
    const std::vector<Notice>& list() const { return list_; }

private:
    std::vector<Notice> list_;
};

}  // namespace dw
