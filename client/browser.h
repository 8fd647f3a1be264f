#pragma once
// The desktop's web browser: the store page opens through xdg-open. Only plain
// http(s) addresses are handed over, as one argument to a program started
// without a shell, so a bad or hostile setting can open nothing but a web page.
#include <string>
#include <string_view>

#include "engine/services/services.h"

namespace dw::client {

// Whether `url` is an http:// or https:// address with a host, made only of the
// characters an address may hold (no spaces, control or non-ASCII bytes, no
// user name before the host). `why` says what is wrong when it is not.
bool isOpenableWebAddress(std::string_view url, std::string* why = nullptr);

class DesktopBrowser : public Browser {
public:
    explicit DesktopBrowser(Log& log) : log_(log) {}
    // Starts xdg-open on a checked address and returns without waiting for it;
    // a refused address or a missing xdg-open costs one log line, nothing else.
    void open(const std::string& url) override;

    // The program started (tests point it elsewhere).
    std::string program = "xdg-open";
    int launched() const { return launched_; }

private:
    Log& log_;
    int launched_ = 0;
};

}  // namespace dw::client
