// Fuzzes the reader of the global-table answer: whatever the server sends, the
// table keeps whole rows, matching texts, and its old rows when reading stops.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/score_protocol.h"

using dw::Highscores_struct;
namespace sp = dw::scoreproto;

namespace {

std::array<Highscores_struct, sp::kMaxRows> oldTable() {
    std::array<Highscores_struct, sp::kMaxRows> t;
    for (int i = 0; i < sp::kMaxRows; ++i) {
        t[i].UserName = "old" + std::to_string(i);
        t[i].SetScore(1000 - i);
        t[i].SetScore2(i % 7);
    }
    return t;
}

void check(bool ok) {
    if (!ok) std::abort();
}

bool wellFormed(const Highscores_struct& r) {
    return r.ScoreTxt == dw::formatScore(r.Score) && r.ScoreTxt2 == dw::formatScore(r.Score2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (body.empty()) return 0;  // an empty answer never reaches the reader
    static const auto before = oldTable();
    auto table = before;
    const auto read = sp::applyTableAnswer(body, table);
    check(read.rows >= 0 && read.rows <= sp::kMaxRows);

    for (int i = 0; i < read.rows; ++i) {
        const auto& r = table[i];
        check(wellFormed(r));
        check(!r.UserName.empty());
        check(r.UserName.find('\t') == std::string::npos && r.UserName.find('\n') == std::string::npos);
    }
    for (int i = read.rows; i < sp::kMaxRows; ++i) {
        if (read.bad) {
            check(table[i] == before[i]);
        } else {
            check(table[i].UserName == sp::kEmptyName && table[i].Score == 0 && table[i].Score2 == 0 &&
                  wellFormed(table[i]));
        }
    }

    // What was read, written back in the server's own format, reads the same.
    std::string again;
    for (int i = 0; i < read.rows; ++i)
        again += table[i].UserName + "\t" + std::to_string(table[i].Score) + "\t" +
                 std::to_string(table[i].Score2) + "\n";
    if (read.rows > 0) {
        auto copy = before;
        const auto reread = sp::applyTableAnswer(again, copy);
        check(!reread.bad && reread.rows == read.rows);
        for (int i = 0; i < read.rows; ++i) check(copy[i] == table[i]);
    }
    return 0;
}
