// The notice boxes: every line fits its box (a long save path has no spaces to
// wrap at), the boxes stay on screen, clear of the top strip of counters and of
// each other.
#include <gtest/gtest.h>

#include "client/notice_overlay.h"

using namespace dw::client;

TEST(NoticeOverlay, LinesFitTheirBoxesAndBoxesStayClearOfTheTopStripAndEachOther) {
    Font font;
    std::string err;
    ASSERT_TRUE(font.load(DUSKWARD_FONT, &err)) << err;
    dw::Notices notices;
    notices.show("save.damaged",
                 "the old save was damaged; it was kept as /home/somebody/.local/share/duskward/"
                 "a-folder-name-without-any-spaces-at-all/save.sqlite.corrupt-20261224-130851");
    notices.show("save", "progress is not being saved: the save folder is read-only");
    notices.show("scene", "could not open a scene: no scene named 'wave0'");
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{800, 480}, std::pair{2560, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const auto boxes = layoutNotices(notices, font, w, h);
        ASSERT_EQ(boxes.size(), 3u);
        const float topStrip = static_cast<float>(h) - 100 * uiScale(w, h);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const NoticeBox& b = boxes[i];
            EXPECT_GE(b.box.x, 0);
            EXPECT_LE(b.box.x + b.box.w, static_cast<float>(w));
            EXPECT_GE(b.box.y, 0);
            EXPECT_LE(b.box.y + b.box.h, topStrip);
            EXPECT_GE(b.box.h, b.lineHeight * static_cast<float>(b.lines.size()));
            for (const auto& line : b.lines) EXPECT_LE(font.advance(line, b.textPx), b.box.w) << line;
            if (i > 0) {
                EXPECT_LE(b.box.y + b.box.h, boxes[i - 1].box.y);
            }
        }
        EXPECT_GE(boxes[0].lines.size(), 2u);  // the path broke over lines
    }
}
