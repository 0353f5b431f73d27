#!/usr/bin/env python3
"""Generates the repeating parts of the shipped content, so that designers tune a pattern rather
than copy levels by hand:

- levels 2 to 9 of the gate mode (0), the drift mode (1) and the timed mode (2) of the gameplay
  scene, each one a step harder than the one before (more gates, wider swings, higher targets,
  larger rewards), built from the pattern of the hand-made level 1 of its mode;
- seven more car templates, so the gameplay scene spawns each of the garage's ten cars.

Levels 0 and 1 of every mode and the first three cars are hand-made and left as they are. Run it
from the repository root after changing a pattern; it rewrites only what it generates, and
`torquelle check content` must pass afterwards.
"""
import copy
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
GAMEPLAY = os.path.join(ROOT, "content", "scenes", "Gameplay.json")
PREFABS = os.path.join(ROOT, "content", "prefabs")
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


def car_prefab(name, top, acc, brake, grip, hb, steer, rev, momentum, mass):
    base = json.load(open(os.path.join(PREFABS, "Car_Hatch.json")))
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
    """Gate positions: one every 50 m ahead, swinging left and right, wider as levels go on."""
    swing = 8 + level
    return [[(swing if i % 2 == 0 else -swing) if i < gates - 1 else 0, 0, 40 + 50 * i] for i in range(gates)]


def build_gate_level(group, mode, level, assets, timed):
    pattern = child(group, "Level1")
    gates = min(3 + (level + 1) // 2, 8)
    lvl = copy.deepcopy(pattern)
    lvl["name"] = f"Level{level}"
    template_gate = next(c for c in pattern["children"] if c["name"].startswith("Gate"))
    hazard = next(c for c in pattern["children"] if not c["name"].startswith("Gate"))
    lvl["children"] = []
    for i, pos in enumerate(gate_course(level, gates)):
        g = copy.deepcopy(template_gate)
        g["name"] = f"Gate{i}"
        g["position"] = pos
        lvl["children"].append(g)
    h = copy.deepcopy(hazard)
    h["position"] = [-40 if level % 2 else 40, 0, 40 + 25 * gates]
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
    manager = next(o for o in scene["objects"] if o["name"] == "GameManager")
    gpm = next(c for c in manager["components"] if c["type"] == "GamePlayManager")
    gpm["cars"] = gpm["cars"][:3] + [f"prefab:{c[0]}" for c in CARS]
    for spec in CARS:
        write_json(os.path.join(PREFABS, spec[0] + ".json"), car_prefab(*spec))
    write_json(GAMEPLAY, scene)


if __name__ == "__main__":
    main()
