#!/usr/bin/python3
"""Every sprite the content names has a picture in the page's folder.

    pictures_test.py CONTENT_DIR WEB_DIR

A sprite is named by a component field whose name speaks of a sprite or an icon (`sprite`,
`rewardIcon`, `PrizesSprites`, ...) or by a selectable's `selected` face; its picture is
WEB_DIR/img/NAME.svg, an SVG document. Prints each sprite without a picture with the file and
field that name it; exits 1 when there is one, 0 otherwise.
"""
import json
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

NAMES_A_SPRITE = re.compile(r'(?i)sprite|icon|^selected$')


def without_comments(text):
    """The JSON of a content file: `//` and `/* */` comments removed outside strings."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith('//', i):
            i = text.find('\n', i)
            i = n if i < 0 else i
        elif text.startswith('/*', i):
            i = text.find('*/', i + 2)
            i = n if i < 0 else i + 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def sprites_named(value, where, key=None):
    """(sprite, field) for every sprite name under a parsed content value."""
    if isinstance(value, dict):
        for k, v in value.items():
            yield from sprites_named(v, where, k)
    elif isinstance(value, list):
        for v in value:
            yield from sprites_named(v, where, key)
    elif isinstance(value, str) and key and NAMES_A_SPRITE.search(key) and value and not value.startswith(('/', 'template:')):
        yield value, f'{where}: "{key}"'


def missing_pictures(content, web):
    missing = {}
    for folder, _, files in os.walk(content):
        for name in sorted(files):
            if not name.endswith('.json'):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8') as f:
                data = json.loads(without_comments(f.read()))
            for sprite, field in sprites_named(data, os.path.relpath(path, content)):
                picture = os.path.join(web, 'img', f'{sprite}.svg')
                if not re.fullmatch(r'[a-z0-9_]+', sprite):
                    missing.setdefault(sprite, f'{field} (a picture is named in lower-case letters, digits and _)')
                elif not os.path.isfile(picture):
                    missing.setdefault(sprite, field)
                else:
                    try:
                        root = ElementTree.parse(picture).getroot()
                    except ElementTree.ParseError as e:
                        missing.setdefault(sprite, f'{field} (img/{sprite}.svg does not parse: {e})')
                        continue
                    if not root.tag.endswith('svg'):
                        missing.setdefault(sprite, f'{field} (img/{sprite}.svg is not an SVG)')
    return missing


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    missing = missing_pictures(sys.argv[1], sys.argv[2])
    for sprite, field in sorted(missing.items()):
        print(f'no picture for sprite "{sprite}", named in {field}')
    if missing:
        return 1
    print('every sprite the content names has a picture')
    return 0


if __name__ == '__main__':
    sys.exit(main())
