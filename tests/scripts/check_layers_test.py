"""scripts/check-layers: refuses includes, links and interface imports that run back up, passes
the real tree."""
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
    "src/CMakeLists.txt": "add_subdirectory(store)\nadd_subdirectory(app)\n",  # no layer of its own
}

# The interface's side of it: bridge <- core <- components <- pages, the page table reaching its
# pages, a template's words taken for nothing.
SOUND_UI = {
    "platform/shell/page/shell.js": "export const post = () => {};\n",
    "ui/src/bridge/bridge.js": "import * as shell from '@lumivane/shell';\n",
    "ui/src/core/commands.js": "import { ref } from 'vue';\nimport { invoke } from '@/bridge/bridge.js';\n",
    "ui/src/core/pages.js": "import Dashboard from '@/pages/Dashboard.vue';\n"
    "const audio = () => import('../pages/Audio.vue');\n",
    "ui/src/lib/calc.js": "export function evalCalc() {}\n",
    "ui/src/components/Icon.vue": '<template><b class="btn import" @click="go">x</b></template>\n'
    "<script setup>\nimport { invoke } from '@/core/commands.js';\n</script>\n",
    "ui/src/pages/Dashboard.vue": "<script setup>\nimport Icon from '@/components/Icon.vue';\n"
    "import { evalCalc } from '@/lib/calc.js';\n</script>\n",
    "ui/src/pages/Audio.vue": "<script setup>\nimport {\n  invoke,\n} from '../core/commands.js';\n</script>\n",
    "ui/src/entry.js": "import Dashboard from './pages/Dashboard.vue';\nimport './styles/base.css';\n",
    "ui/src/styles/base.css": "body {}\n",
}


class CheckLayers(unittest.TestCase):
    def test_the_repository_keeps_to_its_layers(self):
        status, out = check(ROOT)
        self.assertEqual(status, 0, out)

    def test_a_sound_tree_passes(self):
        with tree({**SOUND, **SOUND_UI}) as root:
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
            ("a feature reaching one beside it",
             {"src/mac/sound/sound.cpp": '#include "src/mac/power/power.hpp"\n',
              "src/mac/power/power.hpp": "#pragma once\n"},
             'src/mac/sound/sound.cpp: sound includes "src/mac/power/power.hpp" of power'),
            ("a folder in no layer, its include unjudged",
             {"src/mac/clock/clock.cpp": '#include "src/store/store.hpp"\n'},
             "src/mac/clock/clock.cpp: the folder src/mac/clock/ is in no layer; add it to LAYERS "
             "and ALLOWED in scripts/check-layers"),
            ("a library in no layer, its link unjudged",
             {"src/mac/clock/CMakeLists.txt": "lumivane_library(lumivane_clock clock.cpp)\n"
              "target_link_libraries(lumivane_clock PUBLIC lumivane_app)\n"},
             "src/mac/clock/CMakeLists.txt: the folder src/mac/clock/ is in no layer"),
            ("an include of nothing",
             {"src/app/setup.cpp": '#include "src/store/gone.hpp"\n'},
             'src/app/setup.cpp: includes "src/store/gone.hpp", which is nowhere'),
            ("an include not rooted at the repository",
             {"src/app/setup.cpp": '#include "store/store.hpp"\n'},
             'src/app/setup.cpp: includes "store/store.hpp", which is nowhere'),
            ("lib importing a page",
             {"ui/src/lib/calc.js": "import Audio from '@/pages/Audio.vue';\n"},
             "ui/src/lib/calc.js: lib imports '@/pages/Audio.vue' of pages, a layer above it"),
            ("lib importing the core lazily",
             {"ui/src/lib/calc.js": "export const later = () => import('../core/commands.js');\n"},
             "ui/src/lib/calc.js: lib imports '../core/commands.js' of core"),
            ("the core re-exporting a component",
             {"ui/src/core/commands.js": "export { default } from '@/components/Icon.vue';\n"},
             "ui/src/core/commands.js: core imports '@/components/Icon.vue' of components"),
            ("a page reached from the core outside the page table",
             {"ui/src/core/commands.js": "const audio = () => import('@/pages/Audio.vue');\n"},
             "ui/src/core/commands.js: core imports '@/pages/Audio.vue' of pages"),
            ("the bridge using the core",
             {"ui/src/bridge/bridge.js": "import { invoke } from '../core/commands.js';\n"},
             "ui/src/bridge/bridge.js: bridge imports '../core/commands.js' of core"),
            ("a component importing a page",
             {"ui/src/components/Icon.vue":
              "<script setup>\nimport Audio from '@/pages/Audio.vue';\n</script>\n"},
             "ui/src/components/Icon.vue: components imports '@/pages/Audio.vue' of pages"),
            ("a page speaking to the shell's module past the bridge",
             {"ui/src/pages/Audio.vue": "<script setup>\nimport * as s from '@lumivane/shell';\n</script>\n"},
             "ui/src/pages/Audio.vue: pages imports '@lumivane/shell' of shell_page"),
            ("an import of nothing",
             {"ui/src/pages/Audio.vue": "<script setup>\nimport Gone from './Gone.vue';\n</script>\n"},
             "ui/src/pages/Audio.vue: imports './Gone.vue', which is nowhere"),
        ]
        for what, change, fault in cases:
            with self.subTest(what), tree({**SOUND, **SOUND_UI, **change}) as root:
                status, out = check(root)
                self.assertEqual(status, 1, out)
                self.assertIn(fault, out)
                self.assertIn("layers: 1 fault(s)", out)


if __name__ == "__main__":
    unittest.main()
