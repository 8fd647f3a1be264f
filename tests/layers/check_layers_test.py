#!/usr/bin/env python3
"""The include-rule check finds includes that run up or sideways, and passes the
ones that run down."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402


class CheckLayers(unittest.TestCase):
    def tree(self, files):
        d = tempfile.TemporaryDirectory()
        self.addCleanup(d.cleanup)
        root = pathlib.Path(d.name)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        return root

    def test_finds_each_kind_of_violation_and_nothing_else(self):
        root = self.tree({
            "engine/core/a.h": '#pragma once\n#include "engine/data/b.h"\n#include "game/match/waves.h"\n',
            "kit/c.cpp": '#include "engine/core/a.h"\n#include <SDL.h>\n',
            "game/d.cpp": '#include "kit/c.h"\n#include "protocol/p.h"\n  #  include <apps/host/host.h>\n',
            "game/match/waves.cpp": '#include "game/match/waves.h"\n#include "game/state/keys.h"\n'
                                    '#include "game/match/gerenciarpartida.h"\n',
            "game/highscores/HighScoresuGUI.h": '#include "game/highscores/HighScores.h"\n',
            "client/e.cpp": '#include <epoxy/gl.h>\n#include "game/d.h"\n',
            "server/f.cpp": '#include "protocol/p.h"\n#include "engine/core/a.h"\n',
            "protocol/g.cpp": '#include <string>\n#include "protocol/p.h"\n#include "base/command_line.h"\n',
            "base/j.cpp": '#include "base/command_line.h"\n#include "protocol/p.h"\n',
            "tests/h.cpp": '#include "client/e.h"\n#include "server/f.h"\n',
            "build-x/engine/i.cpp": '#include "game/d.h"\n',
        })
        found = list(check_layers.violations(root))
        where = [v.split(": ", 1)[0] for v in found]
        self.assertEqual(where, ["base/j.cpp:2", "client/e.cpp:2", "engine/core/a.h:3", "game/d.cpp:3",
                                 "game/match/waves.cpp:3",
                                 "kit/c.cpp:2", "server/f.cpp:2"], found)
        self.assertIn("engine/ may include only base, engine", found[2])
        self.assertIn("one class hierarchy", found[4])
        self.assertIn("no window or graphics dependency", found[5])

    def test_the_tree_itself_keeps_the_rules(self):
        root = pathlib.Path(__file__).resolve().parents[2]
        self.assertEqual(list(check_layers.violations(root)), [])


if __name__ == "__main__":
    unittest.main()
