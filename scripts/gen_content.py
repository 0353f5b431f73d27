#!/usr/bin/env python3
"""Generates the repeating parts of the shipped content, so that designers tune a pattern rather
than copy levels by hand:

- levels 2 to 9 of the gate mode (0), the drift mode (1) and the timed mode (2) of the gameplay
  scene, each one a step harder than the one before (more gates on a longer road with sharper
  bends, a narrower road, the fail zone nearer it, higher targets, larger rewards), built from the
  pattern of the hand-made level 1 of its mode;
- seven more car templates, so the gameplay scene spawns each of the garage's ten cars.

- every level's course: a road from the start point through the gates in order (asphalt, drawn
  with its kerbs and dashed centre line), one solid wall per straight on each side (left open where a fail zone lies
  beside the road, so the hazard stays one), a drift pad with its painted circle and tyre walls, and
  scenery round it (copses, rocks, buildings; hills on a horizon shared by all) with visuals and
  no colliders;
- every car's look (its template's CarLook, and the same numbers on the garage's model).

Levels 0 and 1 of every mode and the first three cars are hand-made and kept as they are (only their
course, scenery and look are added). Run it
from the repository root after changing a pattern; it rewrites only what it generates, and
`torquelle check content` must pass afterwards.
"""
import copy
import json
import math
import os
import random
import re

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
GAMEPLAY = os.path.join(ROOT, "content", "scenes", "Gameplay.json")
MENU = os.path.join(ROOT, "content", "scenes", "Menu.json")
TEMPLATES = os.path.join(ROOT, "content", "templates")
LEVELS = 10

# name, top speed km/h, acceleration, brake, grip, handbrake grip, steer rate, reverse, drift momentum, mass
CARS = [
    ("Car_Coupe", 175, 8.5, 17, 19, 13, 105, 30, 0.6, 1300),
    ("Car_Rally", 170, 10, 18, 22, 11, 115, 32, 0.7, 1250),
    ("Car_Pickup", 150, 7, 15, 15, 12, 85, 26, 0.55, 2000),
    ("Car_Roadster", 185, 9, 18, 20, 13, 110, 30, 0.62, 1150),
    ("Car_GT", 200, 9.5, 19, 19, 12, 100, 30, 0.64, 1500),
    ("Car_Van", 140, 6.5, 14, 14, 12, 80, 25, 0.5, 2200),
    ("Car_Super", 220, 11, 21, 21, 12, 112, 32, 0.66, 1400),
]


def write_json(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=2)
        f.write("\n")


def car_template(name, top, acc, brake, grip, hb, steer, rev, momentum, mass):
    base = json.load(open(os.path.join(TEMPLATES, "Car_Hatch.json")))
    car = copy.deepcopy(base)
    car["name"] = name
    for c in car["components"]:
        if c["type"] == "Body":
            c["mass"] = mass
        if c["type"] == "CarController":
            c.update({"topSpeedKmh": top, "acceleration": acc, "brakeForce": brake, "grip": grip,
                      "handbrakeGrip": hb, "steerRate": steer, "reverseTopSpeed": rev, "driftMomentum": momentum})
    return car


def child(group, name):
    return next(c for c in group["children"] if c["name"] == name)


def gate_course(level, gates):
    """Gate positions along a winding road from the start: each straight turns from the one before
    in an S of bends, sharper and longer as levels go on."""
    amp = math.radians(14 + 2.5 * level)
    spacing = 52 + 2 * level
    x, z = 0.0, 30.0
    out = [[0, 0, 30]]
    for i in range(1, gates):
        heading = amp * math.sin(1.3 * i)
        x += spacing * math.sin(heading)
        z += spacing * math.cos(heading)
        out.append([round(x, 1), 0, round(z, 1)])
    return out


def hazard_beside(course, level):
    """The level's fail zone beside the middle of its road, nearer the road on later levels."""
    i = max(1, len(course) // 2)
    (ax, _, az), (bx, _, bz) = course[i - 1], course[i]
    length = math.hypot(bx - ax, bz - az) or 1
    rx, rz = (bz - az) / length, -(bx - ax) / length
    side = 1 if level % 2 else -1
    off = 27 - 0.6 * level
    return [round((ax + bx) / 2 + rx * side * off, 1), 0, round((az + bz) / 2 + rz * side * off, 1)]


def build_gate_level(group, mode, level, assets, timed):
    pattern = child(group, "Level1")
    gates = min(3 + (level + 1) // 2, 8)
    lvl = copy.deepcopy(pattern)
    lvl["name"] = f"Level{level}"
    template_gate = next(c for c in pattern["children"] if c["name"].startswith("Gate"))
    hazard = next(c for c in pattern["children"] if not c["name"].startswith("Gate"))
    lvl["children"] = []
    course = gate_course(level, gates)
    for i, pos in enumerate(course):
        g = copy.deepcopy(template_gate)
        g["name"] = f"Gate{i}"
        g["position"] = pos
        if i > 0:  # square to the road
            g["rotation"] = [0, round(math.degrees(math.atan2(pos[0] - course[i - 1][0], pos[2] - course[i - 1][2])), 1), 0]
        lvl["children"].append(g)
    h = copy.deepcopy(hazard)
    h["position"] = hazard_beside(course, level)
    lvl["children"].append(h)
    start = copy.deepcopy(child(group, "Start1"))
    start["name"] = f"Start{level}"
    start["position"] = [0, 0, -10]
    kind = "Timed" if timed else "Gates"
    asset = f"{kind}_{level + 1}"
    reward = (150 if timed else 100) + 50 * level
    data = {"objective": "", "isCheckpointBaseLvl": True, "totalCheckpointsInLvl": gates, "rewardCoins": reward}
    if timed:
        seconds = 20 + 9 * gates
        data.update({"objective": f"{gates} gates in {seconds} seconds", "isTimerBaseLvl": True, "time": seconds})
    else:
        data["objective"] = f"Pass all {gates} gates in order"
    assets[asset] = data
    record = {"lvlSoftData": asset, "lvlObject": f"/Modes/Mode{mode}/Level{level}",
              "playerPosition": f"/Modes/Mode{mode}/Start{level}",
              "CheckPoints": [f"/Modes/Mode{mode}/Level{level}/Gate{i}" for i in range(gates)]}
    return start, lvl, record


def build_drift_level(group, mode, level, assets):
    # Untimed pads like level 0, with rising targets.
    lvl = copy.deepcopy(child(group, "Level0"))
    lvl["name"] = f"Level{level}"
    start = copy.deepcopy(child(group, "Start0"))
    start["name"] = f"Start{level}"
    target = 3000 + 1000 * level
    asset = f"Drift_{level + 1}"
    assets[asset] = {"objective": f"Score {target} drift points", "isDriftPoint": True, "totalDirftPoints": target,
                     "rewardCoins": 120 + 40 * level}
    record = {"lvlSoftData": asset, "lvlObject": f"/Modes/Mode{mode}/Level{level}",
              "playerPosition": f"/Modes/Mode{mode}/Start{level}"}
    return start, lvl, record


# How each car of the garage looks, by car number: length, width, body height, ride height, cabin
# length, cabin height, cabin shift (+ ahead), roof taper, bonnet drop, wheel radius, extras.
LOOKS = {
    "Car_Hatch": (3.9, 1.7, 0.62, 0.28, 2.3, 0.62, -0.45, 0.2, 0.08, 0.31, ()),
    "Car_Muscle": (4.7, 1.9, 0.62, 0.26, 1.9, 0.5, -0.35, 0.25, 0.05, 0.36, ("stripes",)),
    "Car_Drift": (4.3, 1.8, 0.52, 0.18, 1.8, 0.5, -0.25, 0.3, 0.12, 0.33, ("spoiler",)),
    "Car_Coupe": (4.1, 1.75, 0.55, 0.24, 1.9, 0.5, -0.2, 0.35, 0.12, 0.32, ()),
    "Car_Rally": (4.0, 1.75, 0.62, 0.36, 2.1, 0.58, -0.25, 0.2, 0.1, 0.34, ("spoiler", "stripes")),
    "Car_Pickup": (4.8, 1.85, 0.72, 0.42, 1.5, 0.62, 0.45, 0.1, 0.04, 0.4, ("openBed",)),
    "Car_Roadster": (3.8, 1.7, 0.5, 0.2, 1.1, 0.38, -0.45, 0.5, 0.14, 0.31, ()),
    "Car_GT": (4.5, 1.85, 0.5, 0.18, 1.7, 0.45, -0.45, 0.4, 0.14, 0.35, ("spoiler",)),
    "Car_Van": (4.6, 1.85, 0.85, 0.32, 3.5, 0.85, -0.35, 0.05, 0.25, 0.33, ()),
    "Car_Super": (4.4, 1.95, 0.42, 0.14, 1.6, 0.4, 0.05, 0.45, 0.18, 0.35, ("spoiler",)),
}
LOOK_FIELDS = ("length", "width", "bodyHeight", "rideHeight", "cabinLength", "cabinHeight", "cabinShift",
               "cabinTaper", "noseDrop", "wheelRadius")


def look_component(name):
    numbers = LOOKS[name]
    look = {"type": "CarLook"}
    look.update(dict(zip(LOOK_FIELDS, numbers[:-1])))
    for extra in numbers[-1]:
        look[extra] = True
    return look


def with_look(car):
    car["components"] = [c for c in car["components"] if c["type"] != "CarLook"] + [look_component(car["name"])]
    return car


# ---- courses

MATERIALS = {
    "Asphalt": "#3a3c41", "Wall": "#c8ccd2", "Tyres": "#1d1d1f",
    "Pad": "#5a5d63", "Ring": "#ffd23f", "Hill": "#5f8c4c", "Trees": "#2e6a34", "Rock": "#8b8780",
    "Building": "#c9b69a",
}
ROAD_LIFT = 0.02     # the road's top above the ground (it has no collider: the car drives on the ground)
WALL_GAP = 4         # metres between the road's edge and its wall
OUTSIDE_CLEAR = 24   # metres of open edge on the outside after a bend
WALL_CLEAR = 14      # no wall on a side where a fail zone comes this close to it: the hazard stays one
RUN_OUT = 45         # road past the last gate


def visual(name, kind, pos, yaw, scale, material, glyph=None):
    o = {"name": name, "position": [round(v, 2) for v in pos], "rotation": [0, round(yaw, 2), 0],
         "scale": [round(v, 2) for v in scale],
         "components": [{"type": "MeshVisual", "commonMaterials": [material]}, {"type": "Scenery", "kind": kind}]}
    if glyph:
        o["glyph"] = glyph
    return o


def wall(name, kind, pos, yaw, length, material):
    """A solid barrier: one box for a whole straight, so the physics checks one collider for it."""
    return {"name": name, "glyph": "=", "position": [round(v, 2) for v in pos], "rotation": [0, round(yaw, 2), 0],
            "components": [{"type": "BoxShape", "size": [0.8, 1.0, round(length, 2)], "center": [0, 0.5, 0]},
                           {"type": "MeshVisual", "commonMaterials": [material]}, {"type": "Scenery", "kind": kind}]}


def zones_of(level):
    """The fail zones' boxes on the ground: (centre x, centre z, half x, half z)."""
    out = []
    for c in level["children"]:
        comps = {k["type"]: k for k in c.get("components", [])}
        if "FailTrigger" in comps or "GameFail" in comps:
            size = comps["BoxShape"]["size"]
            out.append((c["position"][0], c["position"][2], size[0] / 2, size[2] / 2))
    return out


def near_zone(x, z, zones, margin):
    return any(abs(x - zx) < hx + margin and abs(z - zz) < hz + margin for zx, zz, hx, hz in zones)


def segment_distance(px, pz, a, b):
    ax, az, bx, bz = a[0], a[1], b[0], b[1]
    dx, dz = bx - ax, bz - az
    t = max(0.0, min(1.0, ((px - ax) * dx + (pz - az) * dz) / max(dx * dx + dz * dz, 1e-9)))
    return math.hypot(px - ax - t * dx, pz - az - t * dz)


def road(points, width, zones):
    """Road pieces along a polyline of (x, z): asphalt, kerbs and centre line per straight, and a
    wall on each side of it, shortened at the bends so that it never reaches into the next straight."""
    out = []
    n = len(points) - 1
    headings = [math.atan2(points[i + 1][0] - points[i][0], points[i + 1][1] - points[i][1]) for i in range(n)]
    for i in range(n):
        (ax, az), (bx, bz) = points[i], points[i + 1]
        yaw = headings[i]
        length = math.hypot(bx - ax, bz - az)
        mx, mz = (ax + bx) / 2, (az + bz) / 2
        fx, fz = math.sin(yaw), math.cos(yaw)
        rx, rz = fz, -fx
        deg = math.degrees(yaw)
        # The asphalt runs on past each joint by half its width, so a bend is paved all round; its
        # kerbs and centre line are drawn with it (one object a straight keeps scene loads short).
        # The terminal draws its outline: the road's edges.
        out.append(visual(f"Road{i}", "road", (mx, ROAD_LIFT / 2, mz), deg, (width, ROAD_LIFT, length + width), "Asphalt", ":"))

        def turn_at(j):
            """The turn at the joint between straights j and j + 1: positive to the right."""
            if j < 0 or j + 1 >= n:
                return 0.0
            return (headings[j + 1] - headings[j] + math.pi) % (2 * math.pi) - math.pi

        def trim(turn, outside):
            # Inside a bend the walls of the two straights would cross: each stops short of the
            # other. Outside it a car runs wide out of the bend: the wall starts well after it.
            if abs(turn) < 0.05:
                return 0.0
            inside = (width / 2 + WALL_GAP + 1) * math.tan(min(abs(turn), 1.2) / 2) + 6
            return max(inside, OUTSIDE_CLEAR) if outside else inside

        for side, sign in (("L", -1), ("R", 1)):
            before, after = turn_at(i - 1), turn_at(i)
            # A right turn has its outside on the left (sign -1), a left turn on the right.
            s0 = trim(before, before * sign < 0)
            s1 = length - trim(after, after * sign < 0)
            wall_len, shift = s1 - s0, (s0 + s1) / 2 - length / 2
            if wall_len < 6:
                continue
            off = width / 2 + WALL_GAP
            wx, wz = mx + rx * sign * off + fx * shift, mz + rz * sign * off + fz * shift
            ends = [(wx + fx * s * wall_len / 2, wz + fz * s * wall_len / 2) for s in (-1, 0, 1)]
            if any(near_zone(x, z, zones, WALL_CLEAR) for x, z in ends):
                continue
            out.append(wall(f"Wall{i}{side}", "wall", (wx, 0, wz), deg, wall_len, "Wall"))
    return out


def horizon():
    """Hills in a ring round every course (the courses all start near the origin and run along +z),
    shared by the levels: one group, always on show."""
    rng = random.Random(7)
    hills = []
    for i in range(9):
        a = 2 * math.pi * i / 9 + rng.uniform(-0.2, 0.2)
        r = rng.uniform(650, 800)
        w = rng.uniform(220, 380)
        hills.append(visual(f"Hill{i}", "hill", (r * math.sin(a), 0, 250 + r * math.cos(a)), math.degrees(a),
                            (w, rng.uniform(40, 90), w * rng.uniform(0.5, 0.9)), "Hill"))
    return {"name": "Horizon", "children": hills}


def scenery(rng, centre, reach, keep_clear, zones, copses, rocks, buildings):
    """Copses, rocks and buildings beside the course (no colliders)."""
    out = []
    cx, cz = centre
    placed = 0
    tries = 0
    kinds = [("Copse", "trees", "Trees", copses), ("Rock", "rock", "Rock", rocks), ("House", "building", "Building", buildings)]
    for prefix, kind, material, count in kinds:
        placed = 0
        tries = 0
        while placed < count and tries < 400:
            tries += 1
            x = cx + rng.uniform(-reach, reach)
            z = cz + rng.uniform(-reach, reach)
            size = {"trees": rng.uniform(14, 30), "rock": rng.uniform(2, 5), "building": rng.uniform(8, 14)}[kind]
            if keep_clear(x, z) < size / 2 + 10 or near_zone(x, z, zones, size / 2 + 4):
                continue
            height = {"trees": rng.uniform(7, 11), "rock": size * 0.6, "building": rng.uniform(5, 10)}[kind]
            depth = size * rng.uniform(0.6, 1.0)
            out.append(visual(f"{prefix}{placed}", kind, (x, 0, z), rng.uniform(0, 180), (size, height, depth), material))
            placed += 1
    return out


def course_points(level_obj, start):
    gates = [c["position"] for c in level_obj["children"] if c["name"].startswith("Gate")]
    pts = [(start[0], start[2] - 12)] + [(g[0], g[2]) for g in gates]
    (px, pz), (lx, lz) = pts[-2], pts[-1]
    d = math.hypot(lx - px, lz - pz) or 1
    pts.append((lx + (lx - px) / d * RUN_OUT, lz + (lz - pz) / d * RUN_OUT))
    return pts


def dress_gate_level(level_obj, start, level, seed):
    """A gate level's course: the road through its gates, walls, and scenery round it."""
    course = [c for c in level_obj["children"] if not c.get("components") or not any(
        k["type"] == "Scenery" for k in c.get("components", []))]
    level_obj["children"] = course
    pts = course_points(level_obj, start)
    width = max(16 - 0.4 * level, 12.5)  # narrower as the levels go on (the gates are 16 m wide)
    zones = zones_of(level_obj)
    rng = random.Random(seed)
    xs, zs = [p[0] for p in pts], [p[1] for p in pts]
    centre = ((min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2)
    reach = max(max(xs) - min(xs), max(zs) - min(zs)) / 2 + 70

    def clear(x, z):
        return min(segment_distance(x, z, pts[i], pts[i + 1]) for i in range(len(pts) - 1)) - width / 2

    level_obj["children"] += road(pts, width, zones)
    level_obj["children"] += scenery(rng, centre, reach, clear, zones, 4 + level // 3, 2, 1)


def dress_drift_level(level_obj, start, level, seed):
    """A drift level's arena: a pad round the slide circle beside the start, its painted circle,
    tyre walls on its edges (one box a side), and scenery round it. Later levels get a tighter pad."""
    level_obj["children"] = [c for c in level_obj["children"] if not any(
        k["type"] == "Scenery" for k in c.get("components", []))]
    cx, cz = start[0] + 50, start[2]  # the circle the slides go round: 50 m to the start's right
    half = 92 - 2 * level
    out = [visual("Pad", "pad", (cx, ROAD_LIFT / 2, cz), 0, (2 * half, ROAD_LIFT, 2 * half), "Pad"),
           visual("Circle", "ring", (cx, ROAD_LIFT + 0.01, cz), 0, (100, 0.01, 100), "Ring")]
    for name, pos, yaw in (("TyresN", (cx, 0, cz + half), 90), ("TyresS", (cx, 0, cz - half), 90),
                           ("TyresE", (cx + half, 0, cz), 0), ("TyresW", (cx - half, 0, cz), 0)):
        out.append(wall(name, "tyres", pos, yaw, 2 * half, "Tyres"))
    rng = random.Random(seed)
    out += scenery(rng, (cx, cz), half + 60, lambda x, z: max(abs(x - cx), abs(z - cz)) - half, [], 5, 2, 1)
    level_obj["children"] += out


def dress_free_level(level_obj, start, seed):
    level_obj["children"] = [c for c in level_obj["children"] if not any(
        k["type"] == "Scenery" for k in c.get("components", []))]
    rng = random.Random(seed)
    level_obj["children"] += scenery(rng, (start[0], start[2] + 40), 120,
                                     lambda x, z: math.hypot(x - start[0], z - start[2] - 30) - 40, [], 8, 4, 3)


def add_look_to_garage(cars):
    """The garage's model of car i takes the look of the gameplay's car i, edited in place so the
    menu's hand-written file keeps its layout."""
    text = open(MENU).read()
    for i, name in enumerate(cars):
        look = json.dumps(look_component(name))
        pattern = re.compile(r'("name": "Car%d",\n(?:.*\n){0,4}?\s*"components": \[\{"type": "MeshVisual", "commonMaterials": \["Paint0"\]\})(?:, \{"type": "CarLook"[^}]*\})?\]' % i)
        text, n = pattern.subn(lambda m: m.group(1) + ", " + look + "]", text, count=1)
        assert n == 1, f"the garage's Car{i} was not found in {MENU}"
    with open(MENU, "w") as f:
        f.write(text)


def main():
    scene = json.load(open(GAMEPLAY))
    assets = scene["assets"]["LevelSoftData"]
    modes = next(o for o in scene["objects"] if o["name"] == "Modes")
    for mode in (0, 1, 2):
        group = child(modes, f"Mode{mode}")
        generated = {f"Start{i}" for i in range(2, LEVELS)} | {f"Level{i}" for i in range(2, LEVELS)}
        group["children"] = [c for c in group["children"] if c["name"] not in generated]
        controller = next(c for c in group["components"] if c["type"] == "LevelController")
        controller["levels"] = controller["levels"][:2]
        for level in range(2, LEVELS):
            if mode == 1:
                start, lvl, record = build_drift_level(group, mode, level, assets)
            else:
                start, lvl, record = build_gate_level(group, mode, level, assets, timed=(mode == 2))
            group["children"] += [start, lvl]
            controller["levels"].append(record)
    for mode in (0, 1, 2, 3):
        group = child(modes, f"Mode{mode}")
        for level in range(LEVELS if mode < 3 else 2):
            lvl, start = child(group, f"Level{level}"), child(group, f"Start{level}")["position"]
            seed = 1000 * mode + level
            if mode == 1:
                dress_drift_level(lvl, start, level, seed)
            elif mode == 3:
                dress_free_level(lvl, start, seed)
            else:
                dress_gate_level(lvl, start, level, seed)
    scene["objects"] = [o for o in scene["objects"] if o["name"] != "Horizon"]
    at = next(i for i, o in enumerate(scene["objects"]) if o["name"] == "Modes")
    scene["objects"].insert(at, horizon())
    materials = scene["assets"].setdefault("Material", {})
    for name, colour in MATERIALS.items():
        materials[name] = {"name": name, "color": colour}
    manager = next(o for o in scene["objects"] if o["name"] == "GameManager")
    gpm = next(c for c in manager["components"] if c["type"] == "GamePlayManager")
    gpm["cars"] = gpm["cars"][:3] + [f"template:{c[0]}" for c in CARS]
    for spec in CARS:
        write_json(os.path.join(TEMPLATES, spec[0] + ".json"), with_look(car_template(*spec)))
    for name in ("Car_Hatch", "Car_Muscle", "Car_Drift"):
        path = os.path.join(TEMPLATES, name + ".json")
        write_json(path, with_look(json.load(open(path))))
    add_look_to_garage([c.split(":")[1] for c in gpm["cars"]])
    write_json(GAMEPLAY, scene)


if __name__ == "__main__":
    main()
