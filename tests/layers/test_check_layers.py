#!/usr/bin/env python3
"""scripts/check-layers on small trees: allowed uses pass, every kind of stray use fails with
the file, the line and what was used, link lines that differ from the list fail, and a list
that would let uses point up is refused."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check-layers')

LAYERS = """\
# test list
runtime:
data:      runtime
ui:        runtime   # beside data, not above it
library:   data ui runtime
plugin:    library
"""

# A tree that keeps to LAYERS: relative, rooted and angle-bracket includes, system and
# generated headers, a .ui custom widget, and tests/ and bench/ that may use anything.
BASE = {
    'host/runtime/Text.h': '#pragma once\n#include <QString>\n',
    'host/runtime/Text.cpp': '#include "Text.h"\n',
    'host/data/DataSet.h': '#include "runtime/Text.h"\n#include <vector>\n',
    'host/data/DataSet.cpp': '#include "DataSet.h"\n#include "../runtime/Text.h"\n',
    'host/ui/Dialogs.h': '#  include <runtime/Text.h>\n',
    'library/Lib.h': '#include "data/DataSet.h"\n#include "ui/Dialogs.h"\n#include "ui_Lib.h"\n',
    'library/Lib.ui': '<ui><customwidget><header>ui/Dialogs.h</header></customwidget></ui>\n',
    'plugin/Plugin.cpp': '#include "library/Lib.h"\n#include "Missing.h"\n',
    'tests/ui/UiTest.cpp': '#include "plugin/Plugin.cpp"\n#include "library/Lib.h"\n',
    'bench/Bench.cpp': '#include "plugin/Plugin.cpp"\n',
    'build/copy/host/runtime/Gen.cpp': '#include "library/Lib.h"\n',
    'out/CMakeCache.txt': '',
    'out/runtime/Gen.cpp': '#include "library/Lib.h"\n',
    'db/README.md': '#include "library/Lib.h"\n',
}

# The same layers as CMake targets, each linking exactly its line (a comment is no link).
LINKED = {
    **BASE,
    'host/runtime/CMakeLists.txt': 'add_library(QvRuntime SHARED Text.cpp)\n'
                                   'add_library(quorvat::runtime ALIAS QvRuntime)\n'
                                   'target_link_libraries(QvRuntime PUBLIC Qt6::Core)\n',
    'host/data/CMakeLists.txt': 'add_library(QvData SHARED DataSet.cpp)\nadd_library( quorvat::data ALIAS QvData )\n'
                                'target_link_libraries(QvData PUBLIC quorvat::runtime)  # not quorvat::ui\n',
    'host/ui/CMakeLists.txt': 'add_library(QvUi SHARED)\nadd_library(quorvat::ui ALIAS QvUi)\n'
                              'target_link_libraries(QvUi PUBLIC quorvat::runtime)\n',
    'library/CMakeLists.txt': 'add_library(QvLib SHARED)\nadd_library(quorvat::library ALIAS QvLib)\n'
                              'target_link_libraries(QvLib PUBLIC quorvat::data\n  quorvat::ui quorvat::runtime)\n',
    'plugin/CMakeLists.txt': 'add_library(QvCore STATIC)\nadd_library(quorvat::core ALIAS QvCore)\n'
                             'add_library(Plug MODULE Plugin.cpp)\n'
                             'target_link_libraries(Plug PRIVATE quorvat::core quorvat::library)\n',
}


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)


def run(files, layers=LAYERS):
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, files)
        with open(os.path.join(root, 'layers'), 'w', encoding='utf-8') as f:
            f.write(layers)
        p = subprocess.run([sys.executable, CHECKER, '--root', root, '--layers', os.path.join(root, 'layers')],
                           capture_output=True, text=True)
        return p.returncode, p.stdout + p.stderr


class CheckLayers(unittest.TestCase):
    def test_a_tree_that_keeps_to_its_layers_passes(self):
        code, out = run(BASE)
        self.assertEqual(code, 0, out)
        self.assertIn('keep to the layers', out)

    def test_each_stray_use_is_reported_where_it_stands(self):
        cases = [
            ('up a layer', {'host/data/Bad.cpp': '// one\n#include "library/Lib.h"\n'},
             'host/data/Bad.cpp:2: data may not include library/Lib.h (library); data may use: runtime'),
            ('sideways, to a layer beside it', {'host/ui/Bad.cpp': '#include "data/DataSet.h"\n'},
             'host/ui/Bad.cpp:1: ui may not include host/data/DataSet.h (data)'),
            ('down, skipping what the list allows', {'plugin/Bad.cpp': '#include "runtime/Text.h"\n'},
             'plugin/Bad.cpp:1: plugin may not include host/runtime/Text.h (runtime); plugin may use: library'),
            ('by a relative path', {'host/runtime/Bad.h': '#include "../data/DataSet.h"\n'},
             'host/runtime/Bad.h:1: runtime may not include host/data/DataSet.h (data)'),
            ('in angle brackets', {'host/runtime/Bad.h': '#include <data/DataSet.h>\n'},
             'host/runtime/Bad.h:1: runtime may not include host/data/DataSet.h (data)'),
            ('through a .ui custom widget', {'host/data/Form.ui': '<ui>\n<header>ui/Dialogs.h</header>\n</ui>\n'},
             'host/data/Form.ui:2: data may not include host/ui/Dialogs.h (ui)'),
            ('of a test helper', {'library/Bad.cpp': '#include "tests/ui/UiTest.cpp"\n'},
             'library/Bad.cpp:1: library includes tests/ui/UiTest.cpp, which is in no layer'),
            ('from a folder that is no layer', {'screens/Form.cpp': '#include "library/Lib.h"\n'},
             'screens/Form.cpp: its folder is no layer of the list'),
        ]
        for name, extra, message in cases:
            with self.subTest(name):
                code, out = run({**BASE, **extra})
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)
                self.assertIn('1 include(s) break the layers', out)

    def test_link_lines_mirror_the_list(self):
        code, out = run(LINKED)
        self.assertEqual(code, 0, out)
        self.assertIn('and 6 links between layer targets keep to the layers', out)
        plugin = LINKED['plugin/CMakeLists.txt']
        library = LINKED['library/CMakeLists.txt']
        cases = [
            ('a layer its line does not name', 'plugin/CMakeLists.txt',
             plugin.replace('quorvat::library', 'quorvat::library quorvat::data'),
             'plugin/CMakeLists.txt: plugin links data, which its line in the list does not name'),
            ('a layer its line names left out', 'library/CMakeLists.txt', library.replace('quorvat::ui ', ''),
             'library/CMakeLists.txt: library does not link ui, which its line in the list names'),
            ('a layer by its own name', 'plugin/CMakeLists.txt', plugin.replace('quorvat::library)', 'QvLib)'),
             'plugin/CMakeLists.txt:4: plugin links QvLib by its own name; link quorvat::library'),
            ('its own layer by its own name', 'plugin/CMakeLists.txt',
             plugin.replace('PRIVATE quorvat::core', 'PRIVATE QvCore'),
             'plugin/CMakeLists.txt:4: plugin links QvCore by its own name; link quorvat::core'),
        ]
        for name, path, text, message in cases:
            with self.subTest(name):
                code, out = run({**LINKED, path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)
                self.assertIn('1 link line(s) differ from the layers', out)

    def test_a_list_that_cannot_hold_is_refused(self):
        cases = [
            ('a use pointing up', LAYERS.replace('data:      runtime', 'data:      runtime library'),
             'data may use library, which is not on an earlier line'),
            ('a layer listed twice', LAYERS + 'ui: runtime\n', 'layer ui is listed twice'),
            ('a layer naming itself', LAYERS.replace('ui:        runtime', 'ui: ui runtime'), 'ui names itself'),
            ('a line without a colon', LAYERS + 'screens library\n', 'expected "layer: lower layers ..."'),
            ('a layer without a folder', LAYERS + 'screens: library\n', 'layer screens has no folder'),
        ]
        for name, layers, message in cases:
            with self.subTest(name):
                code, out = run(BASE, layers)
                self.assertEqual(code, 2, out)
                self.assertIn(message, out)


if __name__ == '__main__':
    unittest.main()
