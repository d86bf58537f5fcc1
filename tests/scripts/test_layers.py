#!/usr/bin/env python3
"""The layer check over small trees: what it lets through, what it stops."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'layers.py')

TABLE = """
[low]
engine/base
engine/files engine/xml   # a group: they include each other
[high]
engine/platform/render
Source/Level
Source/Windows
"""


def make_tree(root, files, table=TABLE):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)
    os.makedirs(os.path.join(root, 'scripts'), exist_ok=True)
    with open(os.path.join(root, 'scripts', 'layers.txt'), 'w') as f:
        f.write(table)


def run(root, mode):
    result = subprocess.run([sys.executable, SCRIPT, mode, root], capture_output=True, text=True)
    return result.returncode, result.stdout


GOOD = {
    'engine/base/Base.h': '#pragma once\n',
    'engine/files/Files.h': '#include "engine/base/Base.h"\n#include "engine/xml/Xml.h"\n',
    'engine/xml/Xml.h': '#include "engine/files/Files.h"\n',
    'engine/platform/render/Device.h': '#include "engine/base/Base.h"\n#include <SDL.h>\n#include <GL/gl.h>\n',
    'Source/Level/Grid.cpp': '#include "engine/xml/Xml.h"\n',
    'Source/Windows/Map.cpp': '  #  include "Source/Level/Grid.h"\n#include <vector>\n',
}


class LayerCheck(unittest.TestCase):
    def test_includes_down_and_within_a_group_pass(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, GOOD)
            code, out = run(root, 'check')
            self.assertEqual(code, 0, out)

    def test_faults_name_file_and_line(self):
        cases = [
            ('an include up a layer', {'Source/Level/Grid.cpp': '// x\n#include "Source/Windows/Map.h"\n'},
             'Source/Level/Grid.cpp:2: Source/Level (high) includes Source/Windows (high), a group above it'),
            ('an include of a later group in the same layer',
             {'engine/platform/render/Device.h': '#include "Source/Level/Grid.h"\n'},
             'engine/platform/render/Device.h:1: engine/platform/render (high) includes Source/Level'),
            ('a folder the table does not know', {'Source/Zones/Zone.h': '#pragma once\n'},
             'Source/Zones: folder missing from scripts/layers.txt'),
            ('an include of a folder the table does not know',
             {'Source/Windows/Map.cpp': '#include "Source/Nowhere/X.h"\n'},
             'Source/Windows/Map.cpp:1: includes Source/Nowhere, which no layer holds'),
            ('a system library outside its folders',
             {'Source/Level/Grid.cpp': '#include <vector>\n# include <SDL2/SDL_timer.h>\n'},
             'Source/Level/Grid.cpp:2: Source/Level includes SDL2/SDL_timer.h of SDL, which only '
             'engine/platform/input, engine/platform/render, engine/platform/shell may include'),
            ('FreeType by its macro include',
             {'engine/files/Files.h': '#include FT_FREETYPE_H\n'},
             'engine/files/Files.h:1: engine/files includes FT_FREETYPE_H of FreeType, which only engine/font'),
        ]
        for name, extra, line in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**GOOD, **extra})
                code, out = run(root, 'check')
                self.assertEqual(code, 1, out)
                self.assertIn(line, out)

    def test_a_broken_table_is_an_error_not_a_pass(self):
        for table in ('engine/base\n', '[low]\nengine/base\nengine/base\n'):
            with self.subTest(table), tempfile.TemporaryDirectory() as root:
                make_tree(root, GOOD, table)
                code, _ = run(root, 'check')
                self.assertEqual(code, 2)

    def test_graph_shows_circles_and_pairs(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {**GOOD, 'Source/Level/Grid.cpp': '#include "Source/Windows/Map.h"\n',
                             'Source/Windows/Map.cpp': '#include "Source/Level/Grid.h"\n'})
            code, out = run(root, 'graph')
            self.assertEqual(code, 0)
            self.assertIn('circles: 2', out)
            self.assertIn('  2 folders: Source/Level Source/Windows', out)
            self.assertIn('  Source/Level <-> Source/Windows', out)
            self.assertIn('  engine/files <-> engine/xml', out)


if __name__ == '__main__':
    unittest.main()
