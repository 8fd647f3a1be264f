#include "game/debug/D.h"

#include <cstdio>

#include "engine/core/engine.h"
#include "game/state/format.h"

namespace dw::game {

int32_t D::cnt = 0;
bool D::developmentEnvironment = false;

namespace {
dw::Engine* attachedEngine = nullptr;
}  // namespace

void D::attach(dw::Engine* engine) { attachedEngine = engine; }
dw::Engine* D::attached() { return attachedEngine; }

std::string D::composeList(std::string_view format, const std::vector<std::string>& args) {
    return dw::format::composite(format, args);
}

void D::write(int level, const std::string& line) {
    if (attachedEngine) {
        if (level == 2) attachedEngine->log().error(line);
        else if (level == 1) attachedEngine->log().warning(line);
        else attachedEngine->log().info(line);
        return;
    }
    std::fprintf(stderr, "%s%s\n", level == 2 ? "error: " : level == 1 ? "warning: " : "", line.c_str());
}

std::vector<std::string>& D::standardOutputLines() {
    static std::vector<std::string> lines;
    return lines;
}

void D::standardOutput(const std::string& line) {
    auto& kept = standardOutputLines();
    if (kept.size() >= 1000) kept.erase(kept.begin(), kept.begin() + 500);
    kept.push_back(line);
    write(0, line);
}

void (D::assert)(bool condition) { (D::assert)(condition, std::string(), true); }

void (D::assert)(bool condition, const std::string& assertString) { (D::assert)(condition, assertString, false); }

void (D::assert)(bool condition, const std::string& assertString, bool pauseOnFail) {
    if (condition) return;
    write(2, "assert failed! " + assertString);
    // Only a development environment pauses; a release build carries on.
    if (pauseOnFail && developmentEnvironment && attachedEngine) attachedEngine->setTimeScale(0.0f);
}

}  // namespace dw::game
