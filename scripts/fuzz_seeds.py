#!/usr/bin/env python3
"""Writes fuzz seeds made from the shipped content and the scenario scripts.

  fuzz_seeds.py scenes CONTENT_DIR OUT_DIR   one seed per scene and per template
  fuzz_seeds.py scripts OUT_DIR FILE...      the scripts as they are

A scene seed is read by the scene fuzzer as "scene\\n---\\ntemplate P\\n---\\ntemplate Q": the scene is
renamed Fuzz, the first two templates it uses become P and Q (any others are pointed at P), and the
JSON is written compactly so the seeds stay small.
"""
import json
import os
import shutil
import sys

CUT = "\n---\n"


def rename(node, names):
    """The JSON with every template name of `names` (and "template:NAME..." references) replaced."""
    if isinstance(node, dict):
        return {k: rename(v, names) for k, v in node.items()}
    if isinstance(node, list):
        return [rename(v, names) for v in node]
    if isinstance(node, str):
        if node in names:
            return names[node]
        if node.startswith("template:"):
            head, sep, rest = node[7:].partition("/")
            if head in names:
                return "template:" + names[head] + sep + rest
    return node


def used_templates(node, known, out):
    if isinstance(node, dict):
        p = node.get("template")
        if isinstance(p, str) and p in known and p not in out:
            out.append(p)
        for v in node.values():
            used_templates(v, known, out)
    elif isinstance(node, list):
        for v in node:
            used_templates(v, known, out)
    elif isinstance(node, str) and node.startswith("template:"):
        head = node[7:].partition("/")[0]
        if head in known and head not in out:
            out.append(head)


def dump(j):
    return json.dumps(j, separators=(",", ":"), ensure_ascii=False)


def seed(scene, used, templates):
    names = {p: ("P", "Q")[i] if i < 2 else "P" for i, p in enumerate(used)}
    parts = [dump(rename(scene, names))]
    for p in used[:2]:
        body = rename(templates[p], names)
        if isinstance(body, dict):
            body["name"] = names[p]
        parts.append(dump(body))
    return CUT.join(parts)


def scenes(content, out):
    os.makedirs(out, exist_ok=True)
    templates = {}
    pdir = os.path.join(content, "templates")
    for f in sorted(os.listdir(pdir)) if os.path.isdir(pdir) else []:
        if f.endswith(".json"):
            with open(os.path.join(pdir, f), encoding="utf-8") as fh:
                templates[f[:-5]] = json.load(fh)
    sdir = os.path.join(content, "scenes")
    for f in sorted(os.listdir(sdir)):
        if not f.endswith(".json"):
            continue
        with open(os.path.join(sdir, f), encoding="utf-8") as fh:
            scene = json.load(fh)
        scene["scene"] = "Fuzz"
        used = []
        used_templates(scene, templates, used)
        with open(os.path.join(out, "content_scene_" + f[:-5]), "w", encoding="utf-8") as fh:
            fh.write(seed(scene, used, templates))
    for name, body in templates.items():
        used = [name]
        used_templates(body, templates, used)
        scene = {"scene": "Fuzz", "buildIndex": 0, "objects": [{"template": name}]}
        with open(os.path.join(out, "content_template_" + name), "w", encoding="utf-8") as fh:
            fh.write(seed(scene, used, templates))


def scripts(out, files):
    os.makedirs(out, exist_ok=True)
    for f in files:
        parent = os.path.basename(os.path.dirname(f))
        shutil.copyfile(f, os.path.join(out, "script_" + parent + "_" + os.path.basename(f)))


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "scenes":
        scenes(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 3 and sys.argv[1] == "scripts":
        scripts(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
