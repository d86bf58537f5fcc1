#!/usr/bin/env python3
"""The folder graph of engine/ and Source/ and the check of their layers.

Reads the `#include "engine/..."` and `#include "Source/..."` lines of every
file under engine/ and Source/. A folder is engine/<module>,
engine/platform/<module> or Source/<module> (subfolders belong to their
module: Source/Scenario/SAPlayers is Source/Scenario).

  layers.py graph [ROOT]   prints the folder graph: its circles (strongly
                           connected components) and the pairs of folders
                           that include each other.
  layers.py check [ROOT]   fails, naming file and line, for every include
                           that goes from a folder to one in a higher
                           group of scripts/layers.txt, or to a folder the
                           table does not know; for a folder the table
                           does not know; and for an include of a system
                           library's header from a folder that
                           SYSTEM_LIBRARIES does not allow it.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:engine|Source)/[^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.inl')
# `#include <...>`, or FreeType's `#include FT_FREETYPE_H`.
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*(?:<([^>]+)>|(FT_\w+))')

# The system libraries, the header paths that are theirs (a prefix ending in
# '/' is a folder of headers) and the only folders that may include them.
# Most sit behind engine/platform; the others are named on purpose (README,
# docs/architecture.md). A library needed somewhere new is added here, in
# the same change.
SYSTEM_LIBRARIES = [
    ('SDL', ('SDL.h', 'SDL_', 'SDL2/'),
     ['engine/platform/input', 'engine/platform/render', 'engine/platform/shell']),
    ('OpenGL', ('GL/', 'EGL/', 'GLES2/', 'GLES3/'), ['engine/platform/render']),
    ('OpenAL', ('AL/',), ['engine/platform/audio']),
    ('libsndfile', ('sndfile.h',), ['engine/platform/audio']),
    ('SoundTouch', ('soundtouch/',), ['engine/platform/audio']),
    ('libcurl', ('curl/',), ['engine/platform/http']),
    ('zlib', ('zlib.h',), ['engine/platform/xfile']),
    ('stb', ('stb/',), ['engine/platform/image']),
    ('libzip', ('zip.h',), ['engine/log']),
    ('FreeType', ('ft2build.h', 'freetype/', 'FT_'), ['engine/font']),
    ('Ogg/Theora', ('ogg/', 'theora/', 'vorbis/'), ['engine/video']),
    ('Lua', ('lua.hpp', 'lua.h', 'lualib.h', 'lauxlib.h'),
     ['engine/broker', 'engine/frontend', 'engine/localisation', 'engine/script', 'engine/sound',
      'Source/InventoryManager', 'Source/Magic', 'Source/Player', 'Source/Scenario', 'Source/Triggers',
      'Source/Trophys', 'Source/Windows']),
    ('luabind', ('luabind/',),
     ['engine/frontend', 'engine/localisation', 'engine/script', 'engine/sound',
      'Source/InventoryManager', 'Source/Magic', 'Source/Player', 'Source/Scenario', 'Source/TasksManager',
      'Source/Triggers', 'Source/Trophys', 'Source/Windows']),
    ('Boost', ('boost/',), []),
    ('pugixml', ('pugixml.hpp',), []),
]


def folder_of(path):
    """The module folder of a project path, or None when it is in none."""
    parts = path.split('/')
    if len(parts) < 3 or parts[0] not in ('engine', 'Source'):
        return None
    if parts[0] == 'engine' and parts[1] == 'platform':
        return '/'.join(parts[:3]) if len(parts) >= 4 else None
    return '/'.join(parts[:2])


def source_files(root):
    """Yields (project path, folder) of each source file in a folder."""
    for top in ('engine', 'Source'):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, '/')
                src = folder_of(rel)
                if src is not None:
                    yield rel, src


def read_lines(root, rel):
    with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
        yield from enumerate(f, 1)


def read_includes(root):
    """Yields (file, line number, from folder, to folder) for each include."""
    for rel, src in source_files(root):
        for number, line in read_lines(root, rel):
            m = INCLUDE.match(line)
            if not m:
                continue
            dst = folder_of(m.group(1))
            if dst is not None:
                yield rel, number, src, dst


def library_of(header):
    for library, prefixes, folders in SYSTEM_LIBRARIES:
        if any(header == p or (p.endswith(('/', '_')) and header.startswith(p)) for p in prefixes):
            return library, folders
    return None, None


def system_library_faults(root):
    """A line for each include of a system library's header from a folder
    its row of SYSTEM_LIBRARIES does not name."""
    faults = []
    for rel, src in source_files(root):
        for number, line in read_lines(root, rel):
            m = SYSTEM_INCLUDE.match(line)
            if not m:
                continue
            header = m.group(1) or m.group(2)
            library, folders = library_of(header)
            if library is not None and src not in folders:
                allowed = ', '.join(folders) if folders else 'no folder'
                faults.append(f'{rel}:{number}: {src} includes {header} of {library}, '
                              f'which only {allowed} may include')
    return faults


def folders_on_disk(root):
    found = set()
    for top in ('engine', 'Source'):
        for dirpath, _, filenames in os.walk(os.path.join(root, top)):
            if any(n.endswith(SOURCE_SUFFIXES) for n in filenames):
                rel = os.path.relpath(dirpath, root).replace(os.sep, '/')
                folder = folder_of(rel + '/x')
                if folder:
                    found.add(folder)
    return found


def strongly_connected(nodes, edges):
    """Tarjan's components, each sorted, largest first."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return sorted(result, key=lambda c: (-len(c), c))


def graph(root):
    edges, nodes = {}, folders_on_disk(root)
    for _, _, src, dst in read_includes(root):
        nodes.update((src, dst))
        if src != dst:
            edges.setdefault(src, set()).add(dst)
    circles = [c for c in strongly_connected(nodes, edges) if len(c) > 1]
    pairs = sorted((a, b) for a in edges for b in edges[a]
                   if a < b and a in edges.get(b, ()))
    for top in ('engine', 'Source'):
        count = len([n for n in nodes if n.startswith(top + '/')])
        print(f'{top}: {count} folders')
    print(f'circles: {len(circles)}')
    for c in circles:
        print(f'  {len(c)} folders: ' + ' '.join(c))
    print(f'pairs that include each other: {len(pairs)}')
    for a, b in pairs:
        print(f'  {a} <-> {b}')
    return 0


def read_table(path):
    """The groups of the layer table, lowest first: (layer, [folders])."""
    groups, layer = [], None
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            text = line.split('#', 1)[0].strip()
            if not text:
                continue
            if text.startswith('[') and text.endswith(']'):
                layer = text[1:-1].strip()
                continue
            if layer is None:
                raise ValueError(f'{path}:{number}: a group before any [layer]')
            groups.append((layer, text.split()))
    return groups


def check(root, table_path):
    try:
        groups = read_table(table_path)
    except (OSError, ValueError) as error:
        print(f'layers: cannot read the table: {error}')
        return 2
    rank, layer_of = {}, {}
    for position, (layer, folders) in enumerate(groups):
        for folder in folders:
            if folder in rank:
                print(f'{table_path}: {folder} is listed twice')
                return 2
            rank[folder], layer_of[folder] = position, layer
    faults = []
    for folder in sorted(folders_on_disk(root) - rank.keys()):
        faults.append(f'{folder}: folder missing from {os.path.relpath(table_path, root)}')
    for rel, number, src, dst in read_includes(root):
        if src == dst or src not in rank:
            continue
        if dst not in rank:
            faults.append(f'{rel}:{number}: includes {dst}, which no layer holds')
        elif rank[dst] > rank[src]:
            faults.append(f'{rel}:{number}: {src} ({layer_of[src]}) includes {dst} '
                          f'({layer_of[dst]}), a group above it')
    libraries = system_library_faults(root)
    for fault in faults + libraries:
        print(fault)
    if faults:
        print(f'layers: {len(faults)} fault(s) against the order of '
              f'{os.path.relpath(table_path, root)}; see docs/architecture.md')
    if libraries:
        print(f'layers: {len(libraries)} include(s) of a system library outside the folders '
              f'SYSTEM_LIBRARIES allows; see scripts/layers.py')
    if faults or libraries:
        return 1
    print(f'layers: {len(rank)} folders in {len(groups)} groups, every include points down, '
          f'system libraries only where allowed')
    return 0


def main(argv):
    if len(argv) < 2 or argv[1] not in ('graph', 'check'):
        print(__doc__)
        return 2
    root = os.path.abspath(argv[2] if len(argv) > 2 else
                           os.path.join(os.path.dirname(__file__), '..'))
    if argv[1] == 'graph':
        return graph(root)
    return check(root, os.path.join(root, 'scripts', 'layers.txt'))


if __name__ == '__main__':
    sys.exit(main(sys.argv))
