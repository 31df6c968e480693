"""scripts/check-layers: refuses includes and links that run back up, passes the real tree."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECKER = os.path.join(ROOT, "scripts", "check-layers")


def check(root):
    run = subprocess.run([sys.executable, CHECKER, "--root", root], capture_output=True, text=True)
    return run.returncode, run.stdout


def tree(files):
    folder = tempfile.TemporaryDirectory()
    for path, text in files.items():
        full = os.path.join(folder.name, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)
    return folder


# A small tree that keeps to the layers: the application uses the store, the store the foundation.
SOUND = {
    "foundation/json/writer.hpp": "#pragma once\n",
    "foundation/shell/shell.hpp": '#pragma once\n#include "foundation/json/writer.hpp"\n',
    "src/store/store.hpp": '#pragma once\n#include "foundation/json/writer.hpp"\n',
    "src/store/store.cpp": '#include "src/store/store.hpp"\n#include "config/identity.hpp"\n',
    "src/app/setup.cpp": '#include "src/store/store.hpp"\n#include "src/app/setup.hpp"\n',
    "platform/shell/gtk/app.cpp": '#include "foundation/shell/shell.hpp"\n',
    "src/app/setup.hpp": "#pragma once\n",
    "src/store/CMakeLists.txt": "lumivane_library(lumivane_store store.cpp)\n",
    "src/app/CMakeLists.txt": "lumivane_library(lumivane_app setup.cpp)\n"
    "target_link_libraries(lumivane_app PUBLIC lumivane_store Threads::Threads)\n",
    "tests/store/store_test.cpp": '#include "src/app/setup.hpp"\n',  # tests may use anything
}


class CheckLayers(unittest.TestCase):
    def test_the_repository_keeps_to_its_layers(self):
        status, out = check(ROOT)
        self.assertEqual(status, 0, out)

    def test_a_sound_tree_passes(self):
        with tree(SOUND) as root:
            self.assertEqual(check(root), (0, "layers: 0 fault(s)\n"))

    def test_faults_are_each_named(self):
        cases = [
            ("an include up",
             {"src/store/store.cpp": '#include "src/app/setup.hpp"\n'},
             'src/store/store.cpp: store includes "src/app/setup.hpp" of app, a layer above it'),
            ("the command layer reaching the store above it",
             {"src/commands/table.cpp": '#include "src/store/store.hpp"\n'},
             'src/commands/table.cpp: commands includes "src/store/store.hpp" of store, a layer '
             'above it'),
            ("the foundation reaching a feature",
             {"foundation/json/writer.hpp": '#include "src/store/store.hpp"\n'},
             'foundation/json/writer.hpp: foundation includes "src/store/store.hpp" of store'),
            ("the foundation reaching the platform",
             {"foundation/shell/shell.hpp": '#include "platform/shell/gtk/app.cpp"\n'},
             'foundation/shell/shell.hpp: foundation includes "platform/shell/gtk/app.cpp" of '
             'shell_gtk'),
            ("a link up",
             {"src/store/CMakeLists.txt": "lumivane_library(lumivane_store store.cpp)\n"
                                          "target_link_libraries(lumivane_store PUBLIC\n"
                                          "  lumivane_app)\n"},
             "src/store/CMakeLists.txt: lumivane_store (store) links lumivane_app of app"),
            ("an include of nothing",
             {"src/app/setup.cpp": '#include "src/store/gone.hpp"\n'},
             'src/app/setup.cpp: includes "src/store/gone.hpp", which is nowhere'),
            ("an include not rooted at the repository",
             {"src/app/setup.cpp": '#include "store/store.hpp"\n'},
             'src/app/setup.cpp: includes "store/store.hpp", which is nowhere'),
        ]
        for what, change, fault in cases:
            with self.subTest(what), tree({**SOUND, **change}) as root:
                status, out = check(root)
                self.assertEqual(status, 1, out)
                self.assertIn(fault, out)
                self.assertIn("layers: 1 fault(s)", out)


if __name__ == "__main__":
    unittest.main()
