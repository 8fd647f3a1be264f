// The intro scene's first-run grant and the name entry, on their scene files.
#include <gtest/gtest.h>

#include "apps/driver/driver.h"
#include "engine/ui.h"

namespace {

using json = nlohmann::json;

// Drives the intro and name-entry scenes with driver commands and checks the store keys, active
// panels and labels that result. Commands go through run, which records a non-fatal failure when
// the answer lacks a true "ok" and still returns the answer. State that a scene should find on
// entry is written to the store before the load. Label checks come after a step, because the name
// label is filled by a frame and not by the press.
json run(dw::Driver& d, json c) {
    json a = d.handle(c);
    EXPECT_TRUE(a.value("ok", false)) << c.dump() << " -> " << a.dump();
    return a;
}

// A missing path fails the test here and then counts as inactive, so an EXPECT_FALSE on a mistyped
// path cannot pass unnoticed.
bool active(dw::Driver& d, const std::string& path) {
    dw::SceneObject* o = d.engine().scene()->findPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->activeInHierarchy();
}

std::string label(dw::Driver& d, const std::string& path) {
    return d.engine().scene()->findPath(path)->getComponent<dw::Text>()->text;
}

TEST(FirstRunGrant, GivesLevelHeroAndThreeHeroesOnlyBeforeTheMenuWasReached) {
    {
        dw::Driver d;
        run(d, {{"cmd", "load"}, {"scene", "intro"}});
        EXPECT_EQ(d.store().getInt("hero"), 0) << "the grant runs at start, not at creation";
        run(d, {{"cmd", "step"}});
        EXPECT_EQ(d.store().getInt("level"), 1);
        EXPECT_EQ(d.store().getInt("hero"), 1);
        // A value of 2 marks a granted hero: n = 3 expects 2, n = 4 expects 0.
        for (int n = 1; n <= 7; ++n) EXPECT_EQ(d.store().getInt("block" + std::to_string(n)), n <= 3 ? 2 : 0) << n;
    }
    {
        // The menu was reached once: later changes are never undone.
        dw::Driver d;
        // With this key set the grant is skipped. The values below differ from what it would write
        // (hero 1, level 1, block2 at 2), so an overwrite would show.
        d.store().setInt("tutorial", 1);
        d.store().setInt("hero", 6);
        d.store().setInt("level", 9);
        d.store().setInt("block2", 0);
        run(d, {{"cmd", "load"}, {"scene", "intro"}});
        run(d, {{"cmd", "step"}, {"frames", 3}});
        EXPECT_EQ(d.store().getInt("hero"), 6);
        EXPECT_EQ(d.store().getInt("level"), 9);
        EXPECT_EQ(d.store().getInt("block2"), 0);
    }
}

TEST(NameEntry, AnEmptyNameKeepsAskingAThreeLetterNameIsKept) {
    dw::Driver d;
    run(d, {{"cmd", "load"}, {"scene", "nome"}});
    run(d, {{"cmd", "step"}});
    EXPECT_TRUE(active(d, "Canvas/Ask"));
    EXPECT_FALSE(active(d, "Canvas/Known"));

    run(d, {{"cmd", "press"}, {"path", "Canvas/Ask/Save"}});
    // Saving an empty name does write the key, yet the question stays open: the panels depend on
    // the name's content, not on the key being there.
    EXPECT_TRUE(d.store().hasKey("nomeuser"));
    EXPECT_EQ(d.store().getString("nomeuser"), "");
    EXPECT_TRUE(active(d, "Canvas/Ask"));
    EXPECT_FALSE(active(d, "Canvas/Known"));

    run(d, {{"cmd", "type"}, {"path", "Canvas/Ask/Input"}, {"text", "Ana"}});
    run(d, {{"cmd", "press"}, {"path", "Canvas/Ask/Save"}});
    EXPECT_EQ(d.store().getString("nomeuser"), "Ana");
    EXPECT_FALSE(active(d, "Canvas/Ask"));
    EXPECT_TRUE(active(d, "Canvas/Known"));
    EXPECT_EQ(label(d, "Canvas/Known/Name"), "") << "the label follows from the next frame";
    run(d, {{"cmd", "step"}});
    EXPECT_EQ(label(d, "Canvas/Known/Name"), "Ana");
}

TEST(NameEntry, NamesAreStoredExactlyAsTyped) {
    // Three spaces count as a name, and neither outer blanks, non-ASCII letters, punctuation nor a
    // length of 200 alters what is stored.
    for (std::string name : {std::string("   "), std::string(" Zoë  O'Brien; DROP "), std::string(200, 'x')}) {
        dw::Driver d;
        run(d, {{"cmd", "load"}, {"scene", "nome"}});
        run(d, {{"cmd", "type"}, {"path", "Canvas/Ask/Input"}, {"text", name}});
        run(d, {{"cmd", "press"}, {"path", "Canvas/Ask/Save"}});
        EXPECT_EQ(d.store().getString("nomeuser"), name);
        EXPECT_TRUE(active(d, "Canvas/Known"));
    }
}

TEST(NameEntry, SecondStartShowsTheKnownPlayerAtOnce) {
    dw::Driver d;
    d.store().setString("nomeuser", "Ana");
    run(d, {{"cmd", "load"}, {"scene", "nome"}});
    // No step has run yet, so the panel choice is already made by the load; the label below still
    // needs its frame.
    EXPECT_FALSE(active(d, "Canvas/Ask"));
    EXPECT_TRUE(active(d, "Canvas/Known"));
    run(d, {{"cmd", "step"}});
    EXPECT_EQ(label(d, "Canvas/Known/Name"), "Ana");
}

}  // namespace
