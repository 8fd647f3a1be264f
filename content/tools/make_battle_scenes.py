#!/usr/bin/env python3
"""Writes the battle match scenes and the flight scene:

    content/scenes/gameplay.json        fighters named "User" + number
    content/scenes/gameplayzombie.json  zombies named "Zombie" + number
    content/scenes/voo.json             the flight before either match
    content/templates/kit_battlehero*.json  the heroes of both matches

Run from anywhere: python3 content/tools/make_battle_scenes.py [--content DIR]
The output is deterministic (every random look comes from a fixed seed), so a
re-run without changes to this file gives identical files.

The 44 opponents of a battle scene are templates of their own (the match
manager draws them by index), each written as a copy of one base template
with per-instance overrides: its speed, gun, gear colours, and the bodies and
masks it adds (copies of small body and mask templates).
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenelib  # noqa: E402
from scenelib import HERO_SPEED_SCALE, ROSTER, mesh, obj, text, widget  # noqa: E402

# The drop area of the match manager: x -43 .. 83, z -70 .. 25.
AREA_X = (-43.0, 83.0)
AREA_Z = (-70.0, 25.0)
CENTRE = ((AREA_X[0] + AREA_X[1]) / 2, (AREA_Z[0] + AREA_Z[1]) / 2)
MAP_SIZE = (AREA_X[1] - AREA_X[0] + 40, AREA_Z[1] - AREA_Z[0] + 40)  # a margin around the drop area
RING_RADIUS = 80.0  # reaches the corners of the drop area (half-diagonal ~79)
OPPONENT_TEMPLATES = 44  # the manager draws indices 0..41; the rest are spare looks

# The heroes' HUD colours: the roster's, as each hero wears it.
HUD_COLOURS = [tuple(scenelib.HERO_LOOKS[n][0][:3]) for n in range(1, 8)]


def rounded(v):
    """Every number to 3 decimals (millimetres, colour steps): random looks stay short."""
    if isinstance(v, float):
        return round(v, 3)
    if isinstance(v, (list, tuple)):
        return [rounded(x) for x in v]
    if isinstance(v, dict):
        return {k: rounded(x) for k, x in v.items()}
    return v


def rgb(c, a=1.0):
    return [c[0], c[1], c[2], a]


def jitter(rng, c, amount=0.08):
    return tuple(min(1.0, max(0.0, v + rng.uniform(-amount, amount))) for v in c)


# ----------------------------------------------------------------- the map

def tree(name, h, crown, kind=0):
    """A tree of one of three kinds: a broad leafy one, a pine, a tall poplar."""
    trunk = obj("Trunk", [mesh("cylinder", (0.45, h * 0.5, 0.45), (0.40, 0.27, 0.15), surface="wood")], position=(0, h * 0.25, 0))
    if kind == 1:
        dark = tuple(c * 0.7 for c in crown)
        return obj(name, children=[
            obj("Trunk", [mesh("cylinder", (0.35, h * 0.4, 0.35), (0.36, 0.24, 0.14), surface="wood")], position=(0, h * 0.2, 0))] + [
            obj("Tier%d" % k, [mesh("cone", (h * (0.5 - 0.12 * k), h * 0.38, h * (0.5 - 0.12 * k)), dark)],
                position=(0, h * (0.42 + 0.2 * k), 0)) for k in range(3)])
    if kind == 2:
        return obj(name, children=[trunk, obj("Crown", [mesh("sphere", (h * 0.3, h * 0.8, h * 0.3), crown)],
                                              position=(0, h * 0.78, 0))])
    return obj(name, children=[
        trunk,
        obj("Crown", [mesh("sphere", (h * 0.45, h * 0.5, h * 0.45), crown)], position=(0, h * 0.7, 0)),
        obj("Crown2", [mesh("sphere", (h * 0.32, h * 0.34, h * 0.32), crown)], position=(h * 0.16, h * 0.86, h * 0.05)),
        obj("Crown3", [mesh("sphere", (h * 0.3, h * 0.3, h * 0.3), crown)], position=(-h * 0.14, h * 0.62, -h * 0.08)),
    ])


def rock(name, s, colour, pebbles=()):
    """A lumpy rock, with smaller stones beside it (in its turned frame)."""
    return obj(name, [mesh("rock", (s * 1.4, s, s * 1.2), colour, surface="stone")], children=[
        obj("Stone%d" % k, [mesh("rock", (s * 0.5, s * 0.4, s * 0.45), colour, surface="stone")], position=(x * s, -0.2 * s, z * s),
            rotation=(0, turn, 0)) for k, (x, z, turn) in enumerate(pebbles)] or None)


def windows(w, d):
    """Two windows on each long wall (none beside the door) and one on each end."""
    out = []
    for side in (-1, 1):
        for x in (-w * 0.28, w * 0.28):
            out.append(obj("Window", [mesh("box", (0.9, 0.8, 0.08), (0.16, 0.2, 0.26))],
                           position=(x, 1.75, side * (d / 2 + 0.03))))
        out.append(obj("Window", [mesh("box", (0.08, 0.8, 0.9), (0.16, 0.2, 0.26))],
                       position=(side * (w / 2 + 0.03), 1.75, 0)))
    return out


def hut(name, w, d, wall):
    return obj(name, children=[
        obj("Walls", [mesh("box", (w, 3, d), wall, surface="wood")], position=(0, 1.5, 0)),
        obj("Roof", [mesh("roof", (w + 0.8, 1.9, d + 0.8), (0.55, 0.22, 0.18))], position=(0, 3.95, 0)),
        obj("Door", [mesh("box", (1.2, 2.1, 0.1), (0.30, 0.20, 0.12), surface="wood")], position=(0, 1.05, d / 2 + 0.05)),
    ] + windows(w, d))


# The scenery's shapes; each tree, rock and hut of a map is a copy of one.
SCENERY = rounded({"tree": tree("tree", 5.0, (0.16, 0.42, 0.18)), "pine": tree("pine", 5.0, (0.16, 0.42, 0.18), 1),
                   "poplar": tree("poplar", 5.0, (0.16, 0.42, 0.18), 2), "rock": rock("rock", 1.7, (0.5, 0.5, 0.52)),
                   "hut": hut("hut", 7.0, 6.5, (0.72, 0.66, 0.55))})


def map_objects(seed):
    """Ground over the drop area with some scenery. Scenery has no colliders:
    the kit's bodies walk on flat ground and shots only meet characters."""
    rng = random.Random(seed)
    cx, cz = CENTRE
    kids = [obj("Ground", [mesh("plane", (MAP_SIZE[0], 1, MAP_SIZE[1]), (0.30, 0.45, 0.24), surface="grass")], position=(0, 0, 0))]
    # Dirt roads across the drop area.
    kids.append(obj("RoadEW", [mesh("box", (MAP_SIZE[0], 0.05, 6), (0.48, 0.40, 0.30), surface="dirt")], position=(0, 0.03, 4)))
    kids.append(obj("RoadNS", [mesh("box", (6, 0.05, MAP_SIZE[1]), (0.48, 0.40, 0.30), surface="dirt")], position=(-12, 0.03, 0)))
    trees, rocks, huts = [], [], []
    for i in range(28):
        x = rng.uniform(AREA_X[0], AREA_X[1]) - cx
        z = rng.uniform(AREA_Z[0], AREA_Z[1]) - cz
        h = rng.uniform(3.5, 6.5)
        # The kind from a generator of its own, so the map's placings stay as they were.
        t = tree("Tree%02d" % i, h, jitter(rng, (0.16, 0.42, 0.18)), random.Random(seed * 100 + i).randrange(3))
        t["position"] = (x, 0, z)
        trees.append(t)
    for i in range(16):
        x = rng.uniform(AREA_X[0], AREA_X[1]) - cx
        z = rng.uniform(AREA_Z[0], AREA_Z[1]) - cz
        s = rng.uniform(0.8, 2.6)
        pr = random.Random(seed * 100 + 50 + i)
        pebbles = [(pr.uniform(-0.9, 0.9), pr.choice([-1, 1]) * 0.75, pr.uniform(0, 360)) for _ in range(pr.randrange(1, 3))]
        r = rock("Rock%02d" % i, s, jitter(rng, (0.50, 0.50, 0.52), 0.05), pebbles)
        r["position"], r["rotation"] = (x, s * 0.4, z), (0, rng.uniform(0, 360), 0)
        rocks.append(r)
    for i in range(8):
        x = rng.uniform(AREA_X[0] + 8, AREA_X[1] - 8) - cx
        z = rng.uniform(AREA_Z[0] + 8, AREA_Z[1] - 8) - cz
        w, d = rng.uniform(5, 9), rng.uniform(5, 8)
        u = hut("Hut%02d" % i, w, d, jitter(rng, (0.72, 0.66, 0.55), 0.06))
        u["position"], u["rotation"] = (x, 0, z), (0, rng.choice([0, 90, 180, 270]), 0)
        huts.append(u)
    for group, defs in (("Trees", trees), ("Rocks", rocks), ("Huts", huts)):
        kids.append(obj(group, children=[scenelib.smallest(d, SCENERY) for d in rounded(defs)]))
    return obj("Map", position=(cx, 0, cz), children=kids)


# ------------------------------------------------------------ characters

def health_bar(colour_alive=(0.2, 0.85, 0.25)):
    """Children of a character: its name over the head and a two-part bar
    (the dead image is the bar's dark back, always shown; the alive image the fill)."""
    return obj("Bar", position=(0, 2.35, 0), children=[
        obj("Name", [{"type": "Text3D", "text": "", "characterSize": 0.18, "color": [1, 1, 1, 1]}], position=(0, 0.3, 0)),
        obj("Dead", [mesh("box", (1.0, 0.12, 0.04), (0.15, 0.05, 0.05))]),
        obj("Alive", [mesh("box", (0.96, 0.1, 0.05), colour_alive, emissive=True)], position=(0, 0, -0.01)),
    ])


def weapon(name, kind, damage, rng_, rate, look, active=True):
    size, colour, pos = look
    kind = ["melee", "pistol", "largeGun"][kind]
    return obj(name, [{"type": "Weapon", "kind": kind, "damage": damage, "range": rng_, "rate": rate},
                      mesh("box", size, colour)], position=pos, active=active)


KNIFE_LOOK = ((0.06, 0.06, 0.5), (0.75, 0.75, 0.8), (0.35, 1.0, 0.35))
PISTOL_LOOK = ((0.1, 0.18, 0.35), (0.15, 0.15, 0.17), (0.35, 1.25, 0.35))
RIFLE_LOOK = ((0.12, 0.16, 0.95), (0.22, 0.2, 0.16), (0.32, 1.3, 0.45))


def character_components(kit_character, health, actor_modo, weapons, current, extra):
    comps = [
        dict({"type": "KitCharacter"}, **kit_character),
        dict({"type": "KitHealth"}, **health),
        {"type": "KitActor", "modo": actor_modo},
        {"type": "KitNameLabel"},
        {"type": "Arsenal", "weapons": weapons, "current": current, "aimHeight": 1.3},
        {"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8},
        {"type": "KitHealthBar", "nameText3D": "./Bar/Name", "arteviva": "./Bar/Alive", "artemorta": "./Bar/Dead"},
    ]
    return comps + extra


def body(name, colour, height, build, skin):
    """One look of a body (a capsule in the outfit's colour and a head), under an inactive root."""
    return obj(name, active=False, children=[
        obj("Torso", [mesh("capsule", (0.55 * build, height * 0.8, 0.4 * build), colour, part="body")],
            position=(0, height * 0.42, 0)),
        obj("Head", [mesh("sphere", (0.32, 0.34, 0.32), skin, part="head")], position=(0, height * 0.9, 0)),
    ])


ANIMATION = {"type": "Animation", "clips": ["idle", "run", "attack", "death"], "current": "idle"}
SKINS = [(0.96, 0.80, 0.66), (0.80, 0.60, 0.45), (0.55, 0.38, 0.26), (0.36, 0.24, 0.16)]
ZOMBIE_SKINS = [(0.55, 0.68, 0.45), (0.62, 0.70, 0.55), (0.50, 0.58, 0.48), (0.66, 0.62, 0.50)]


def mask(name, colour, shape):
    if shape == 0:    # a full face mask
        part = mesh("sphere", (0.35, 0.3, 0.2), colour, part="gear")
        pos = (0, 1.66, 0.1)
    elif shape == 1:  # a bandana over the mouth
        part = mesh("box", (0.34, 0.1, 0.2), colour, part="gear")
        pos = (0, 1.58, 0.1)
    elif shape == 2:  # goggles
        part = mesh("box", (0.34, 0.08, 0.1), colour, emissive=True, part="gear")
        pos = (0, 1.7, 0.14)
    else:             # a helmet with a visor
        part = mesh("sphere", (0.38, 0.22, 0.38), colour, part="gear")
        pos = (0, 1.78, 0)
    return obj(name, [part], position=pos, active=False)


def gear(name, kind, colour):
    if kind == 0:
        return obj(name, [mesh("box", (0.4, 0.5, 0.22), colour, part="gear")], position=(0, 1.15, -0.28),
                   active=False)  # backpack
    if kind == 1:
        return obj(name, [mesh("cylinder", (0.42, 0.12, 0.42), colour, part="gear")], position=(0, 1.86, 0),
                   active=False)  # cap
    return obj(name, [mesh("box", (0.6, 0.08, 0.36), colour, part="belt")], position=(0, 1.0, 0), active=False)  # belt


def fighter(name, speed, bodies, masks, gears, gun):
    """A battle fighter of the kit: role 0, one of `bodies` and the mask of the same index shown."""
    comps = character_components(
        {"modojogo": 0, "tipo": 0, "moveSpeed": speed, "radius": 0.4},
        {"tipo": 0, "health": 300, "maxHealth": 300, "regeneration": 1},
        0, ["./Knife", "./Gun"], 1,
        [{"type": "EnemyBehaviour", "mode": "hunter", "thinkInterval": 0.25},
         {"type": "inimigoescolhido", "inimigo": ["./Bodies/" + b["name"] for b in bodies],
          "mascaras": ["./Masks/" + m["name"] for m in masks], "quantd": len(bodies), "quantd2": 3},
         {"type": "zombieEscolhido", "zombie": ["./Gear/" + g["name"] for g in gears], "quantd": len(gears)}])
    knife = weapon("Knife", 0, 25, 1.2, 1.2, KNIFE_LOOK, active=False)
    return obj(name, comps, children=[
        obj("Bodies", [ANIMATION], children=bodies), obj("Masks", children=masks), obj("Gear", children=gears),
        knife, gun, health_bar()])


GEAR_COLOUR = (0.35, 0.3, 0.22)


def fighter_template(i):
    """Fighter i: its own palette of bodies, masks and gear, and its gun."""
    rng = random.Random(1000 + i)
    bodies_n, masks_n, gear_n = rng.randint(3, 5), rng.randint(3, 5), 3
    masks_n = max(masks_n, bodies_n)  # masks are indexed with the body's index
    base = (rng.random(), rng.random(), rng.random())
    height = rng.uniform(1.7, 1.95)
    bodies = [body("Body%d" % b, jitter(rng, base, 0.25), height, rng.uniform(0.9, 1.15), rng.choice(SKINS))
              for b in range(bodies_n)]
    masks = [mask("Mask%d" % m, jitter(rng, (rng.random(), rng.random(), rng.random()), 0.1), rng.randint(0, 3))
             for m in range(masks_n)]
    gears = [gear("Gear%d" % g, g, jitter(rng, GEAR_COLOUR, 0.15)) for g in range(gear_n)]
    gun_kind = rng.choice([1, 1, 2])
    if gun_kind == 1:
        gun = weapon("Gun", 1, rng.choice([16, 18, 20]), rng.choice([26, 30, 34]), rng.choice([1.5, 2.0]), PISTOL_LOOK)
    else:
        gun = weapon("Gun", 2, rng.choice([26, 30]), rng.choice([36, 42]), rng.choice([1.0, 1.25]), RIFLE_LOOK)
    return rounded(fighter("Fighter%02d" % i, round(rng.uniform(1.1, 1.6), 2), bodies, masks, gears, gun))


def zombie(name, speed, bodies, masks, claws):
    """A zombie of the zombie battle: role 0, side 1000 (all allied), melee only."""
    comps = character_components(
        {"modojogo": 0, "tipo": 0, "moveSpeed": speed, "radius": 0.4},
        {"tipo": 0, "health": 220, "maxHealth": 220, "regeneration": 0},
        1, ["./Claws"], 0,
        [{"type": "EnemyBehaviour", "mode": "hunter", "thinkInterval": 0.25},
         {"type": "zombieEscolhido", "zombie": ["./Bodies/" + b["name"] for b in bodies], "quantd": len(bodies)},
         {"type": "inimigoescolhido", "inimigo": [], "mascaras": ["./Masks/" + m["name"] for m in masks],
          "quantd": len(bodies), "quantd2": 2}])
    return obj(name, comps, children=[
        obj("Bodies", [ANIMATION], children=bodies), obj("Masks", children=masks), claws, health_bar((0.85, 0.2, 0.2))])


CLAWS_LOOK = ((0.7, 0.12, 0.12), (0.45, 0.5, 0.4), (0, 1.2, 0.35))


def zombie_template(i):
    """Zombie i: its own rags, skins and masks, and the strength of its claws."""
    rng = random.Random(5000 + i)
    bodies_n = rng.randint(3, 5)
    rags = (rng.uniform(0.2, 0.6), rng.uniform(0.2, 0.5), rng.uniform(0.15, 0.4))
    height = rng.uniform(1.65, 1.95)
    bodies = [body("Body%d" % b, jitter(rng, rags, 0.2), height, rng.uniform(0.85, 1.2), rng.choice(ZOMBIE_SKINS))
              for b in range(bodies_n)]
    masks = [mask("Mask%d" % m, jitter(rng, (0.4, 0.1, 0.1), 0.15), rng.choice([1, 2])) for m in range(bodies_n)]
    claws = weapon("Claws", 0, rng.choice([20, 24, 28]), rng.choice([1.0, 1.2]), 1.0, CLAWS_LOOK)
    return rounded(zombie("Zombie%02d" % i, round(rng.uniform(1.6, 2.2), 2), bodies, masks, claws))


MASKS = ["mask_face", "mask_bandana", "mask_goggles", "mask_helmet"]
GREY = (0.5, 0.5, 0.5)


def opponent_templates(zombies):
    """The opponents as copies of one base template (and of the body and mask
    templates for what they add), followed by those templates."""
    skins = ZOMBIE_SKINS if zombies else SKINS
    parts = {"body%d" % k: body("body%d" % k, GREY, 1.8, 1.0, skin) for k, skin in enumerate(skins)}
    parts.update((n, mask(n, GREY, k)) for k, n in enumerate(MASKS))
    if zombies:
        parts["zombie"] = zombie("zombie", 1.9, [], [], weapon("Claws", 0, 24, 1.0, 1.0, CLAWS_LOOK))
        base, full = "zombie", [zombie_template(i) for i in range(OPPONENT_TEMPLATES)]
    else:
        parts["fighter"] = fighter("fighter", 1.35, [], [], [gear("Gear%d" % g, g, GEAR_COLOUR) for g in range(3)],
                                   weapon("Gun", 1, 18, 30, 2.0, PISTOL_LOOK))
        base, full = "fighter", [fighter_template(i) for i in range(OPPONENT_TEMPLATES)]
    parts = {n: rounded(t) for n, t in parts.items()}
    copies = {t["name"]: scenelib.instance(t, base, parts) for t in full}
    return copies, parts


def battle_hero(name, n):
    """Hero n with the roster's stats as the player's character of the battle match."""
    hero, speed, melee, fire, distance, hp, regen = ROSTER[n]
    return obj(name, tag="Player", components=[
        {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "KitCharacter", "modojogo": 0, "tipo": 1, "moveSpeed": speed, "radius": 0.4, "seed": n},
        {"type": "KitHealth", "tipo": 1, "cura": "./cura", "health": hp, "maxHealth": hp, "regeneration": regen},
        {"type": "KitActor", "modo": 0, "side": 1},
        {"type": "NameLabel", "displayName": hero},
        {"type": "Arsenal", "weapons": ["./MELEE", "./pistola", "./armagrande"], "current": 1},
        {"type": "ChosenWeapon", "area": 0},
        {"type": "PlayerInput", "speedScale": HERO_SPEED_SCALE},
    ], children=[
        obj("Body", [{"type": "Animation", "clips": ["idle", "run", "attack", "death"], "current": "idle"}],
            children=scenelib.hero_parts(n, height=1.8)),
        obj("MELEE", [{"type": "Weapon", "kind": "melee", "damage": melee, "range": 1.2, "rate": 1.5},
                      mesh("box", [0.08, 0.08, 0.7], [0.7, 0.7, 0.75])], position=[0.4, 1.0, 0.3]),
        obj("pistola", [{"type": "Weapon", "kind": "pistol", "damage": fire, "range": distance, "rate": 2},
                        mesh("box", [0.1, 0.15, 0.3], [0.2, 0.2, 0.2])], position=[0.4, 1.2, 0.4]),
        obj("armagrande", [{"type": "Weapon", "kind": "largeGun", "damage": fire, "range": distance, "rate": 4},
                           mesh("box", [0.12, 0.18, 0.9], [0.15, 0.15, 0.15])], position=[0.4, 1.2, 0.5]),
        obj("cura", [mesh("sphere", [1.6, 1.6, 1.6], [0.3, 1, 0.4, 0.4], emissive=True)], active=False),
        obj("heal", [{"type": "Collider", "shape": "sphere", "radius": 0.8, "isTrigger": True}, {"type": "HealPulse"}],
            tag="saude", active=False, position=[0, 0.9, 0]),
    ])


def battle_hero_templates():
    """templates/kit_battlehero.json and its copies kit_battlehero1..7 (the kit's battle heroes)."""
    base = battle_hero("kit_battlehero", 1)
    base["comment"] = "The player's character of the battle match (a counted fighter, role 0), with hero 1's stats; " \
                      "kit_battlehero1..7 are its copies with each hero's."
    files = {"templates/kit_battlehero.json": base}
    for n in range(1, 8):
        copy = scenelib.instance(battle_hero("kit_battlehero%d" % n, n), "kit_battlehero", {"kit_battlehero": base})
        copy["comment"] = ("Hero %d (%s) with the roster's stats; the player's character of the battle match (a "
                           "counted fighter, role 0). The heal object 'heal' (trigger tagged saude) is what the wave "
                           "controller's cura%d should point at." % (n, ROSTER[n][0], n))
        files["templates/kit_battlehero%d.json" % n] = copy
    return files


def hero_object(n):
    """Hero n as the kit builds it for the battle match (roster stats, tag
    "Player", role 0, tipo 1, random side)."""
    return {"name": "hero%d" % n, "template": "kit_battlehero%d" % n}


# ------------------------------------------------------------------ HUD

def portrait(name, n=None, group="."):
    """Hero n's HUD group, named from `group` (its own path); without n, what all share."""
    icons = {k: "Heroes/hero%d/%s" % (n, k) for k in ("MELEE", "pistola", "armagrande")} if n else {}
    compass = {"type": "Compass", "CompassImage": group + "/Compass",
               "CompassDirectionText": group + "/Compass/Heading"}
    if n:
        compass["Player"] = "Heroes/hero%d" % n
    # Under the time in the top left, clear of the stick's corner.
    return obj(name, active=False if n else None, children=[
        obj("Portrait", [widget("Image", (0, 1), (56, -150), (84, 84), rgb(HUD_COLOURS[n - 1] if n else (1, 1, 1)),
                                sprite="portrait_hero%d" % n if n else "portrait")]),
        # A dark backing: the name is read over the sky.
        obj("NameBacking", [widget("Image", (0, 1), (2, -208), (162, 34), rgb((0.02, 0.03, 0.06), 0.8), sprite="pill",
                                   pivot=(0, 0.5))]),
        obj("Name", [text(ROSTER[n][0] if n else "", (0, 1), (14, -208), (160, 28), 20, align=0, pivot=(0, 0.5))]),
        obj("WeaponIcon", [dict({"type": "iconearma"}, **icons)]),
        obj("Compass", [widget("RawImage", (0.5, 1), (0, -36), (520, 34), rgb((1, 1, 1), 0.85),
                               texture="compass_strip", icon="compass", uvRect=[0, 0, 1, 1]), compass], children=[
            obj("Heading", [text("N", (0.5, -0.7), (0, 0), (120, 30), 24)])]),
    ])


PORTRAIT = rounded(portrait("portrait"))


def hud(match):
    slot_names = ["none", "melee", "pistol", "large"]
    # The weapon in hand, beside the minimap and clear of the fire button's corner.
    slots = [obj("Slot%d" % s, [widget("Image", (1, 0.5), (-258, 112), (64, 64), scenelib.WHITE,
                                            sprite="slot_" + slot_names[s])],
                 active=(s == 0)) for s in range(4)]
    # Hero n's HUD group (switched on with hero n): portrait, name and the
    # compass, which follows hero n. Each is a copy of the portrait template.
    portraits = [scenelib.smallest(rounded(portrait("hero%du1" % n, n, "Canvas/Portraits/hero%du1" % n)),
                                   {"portrait": PORTRAIT}) for n in range(1, 8)]
    # The end screens cover any window (larger than the reference screen).
    # The end screens are notices of the match's end: one at a time, over any other.
    victory = obj("Victory", [widget("Image", (0.5, 0.5), (0, 0), (4000, 4000), rgb((0.05, 0.08, 0.05), 0.7),
                                     sprite="panel"), {"type": "ScreenNotice", "priority": 10}],
                  active=False, children=[
        obj("Title", [text("VICTORY!", (0.5, 0.62), (0, 0), (800, 110), 96, (1.0, 0.85, 0.25))]),
        obj("Sub", [text("Last one standing", (0.5, 0.5), (0, 0), (800, 50), 36)]),
    ])
    final = obj("End", [widget("Image", (0.5, 0.5), (0, 0), (4000, 4000), rgb((0.1, 0.02, 0.02), 0.7), sprite="panel"),
                        {"type": "ScreenNotice", "priority": 10}],
                active=False, children=[
        obj("Title", [text("ELIMINATED", (0.5, 0.64), (0, 0), (800, 100), 80, (0.95, 0.3, 0.25))]),
        obj("Label", [text("Your placement", (0.5, 0.52), (0, 0), (600, 44), 32)]),
        obj("Rank", [text("#", (0.5, 0.42), (0, 0), (400, 110), 96, (1.0, 0.85, 0.25))]),
    ])
    # Corners as in the wave match: 250 pixels square at the bottom left (the
    # stick), 300 at the bottom right (fire), 110 at the top right (pause) stay
    # free for the touch controls (client/touch_controls.h).
    return obj("Canvas", children=[
        obj("AliveBox", [widget("Image", (1, 1), (-200, -50), (180, 70), rgb((0.02, 0.03, 0.06), 0.8), sprite="panel")],
            children=[
            obj("Label", [text("ALIVE", (0.5, 0.78), (0, 0), (170, 26), 20, (0.9, 0.9, 0.92))]),
            obj("Count", [text("0", (0.5, 0.34), (0, 0), (170, 40), 34)]),
        ]),
        obj("TimeBox", [widget("Image", (0, 1), (114, -50), (200, 70), rgb((0.02, 0.03, 0.06), 0.8), sprite="panel")],
            children=[
            obj("TimeCaption", [text("TIME", (0.16, 0.64), (0, 0), (60, 26), 18, (0.9, 0.9, 0.92))]),
            obj("Timer", [text("", (0.58, 0.64), (0, 0), (150, 40), 34)]),
            obj("BestCaption", [text("BEST", (0.16, 0.2), (0, 0), (60, 24), 16, (0.9, 0.9, 0.92))]),
            obj("Best", [text("", (0.58, 0.2), (0, 0), (150, 26), 20, (1.0, 0.85, 0.25))]),
        ]),
        obj("Slots", children=slots),
        obj("Portraits", children=portraits),
        # Above the weapons' arc, which a phone's thumb-sized buttons spread wide.
        obj("MiniMapFrame", [widget("Image", (1, 0.5), (-12, 80), (120, 120), rgb((0.05, 0.06, 0.08)), sprite="frame",
                                    pivot=(1, 0.5))]),
        # A thumb's size, under the alive count, clear of the pause button and the minimap.
        obj("Quit", [widget("Button", (1, 1), (-290, -160), (180, 100), rgb((0.5, 0.2, 0.2)),
                            onClick=[{"target": match, "method": "sair"}])], children=[
            obj("Label", [text("Back to menu", (0.5, 0.5), (0, 0), (180, 100), 20)])]),
        victory,
        final,
    ])


# --------------------------------------------------------------- scenes

def battle_scene(zombies):
    match = "Match"
    copies, parts = opponent_templates(zombies)
    names = list(copies)
    cx, cz = CENTRE
    heroes = [hero_object(n) for n in range(1, 8)]
    # Per-hero minimap cameras and compasses: switched on with their hero, so
    # they find the hero that actually plays when they are created.
    minimap = rounded(obj("minimap", [
        {"type": "Camera", "orthographic": True, "orthographicSize": 30, "viewport": [0.8, 0.36, 0.184, 0.328],
         "depth": 1, "background": [0.1, 0.14, 0.1, 1]},
        {"type": "MiniMapFollow", "RotateWithPlayer": False, "MiniMapHeight": 60}],
        position=(cx, 60, cz), rotation=(90, 0, 0), active=False))
    # Each draws inside the HUD's minimap frame.
    minimaps = [{"name": "hero%du" % n, "template": "minimap", "Camera": {"viewportFrame": "Canvas/MiniMapFrame"}}
                for n in range(1, 8)]
    fields = {"type": "gerenciarpartida", "tipo1": 1 if zombies else 0, "inimigos": names,
              "heroeslocal": "Heroes",
              "totaltx": "Canvas/AliveBox/Count", "tmpotx": "Canvas/TimeBox/Timer", "hightx": "Canvas/TimeBox/Best",
              "ranktx": "Canvas/End/Rank", "telavenceu": "Canvas/Victory", "telafinal": "Canvas/End"}
    for s in range(4):
        fields["slotalerta%d" % (s + 1)] = "Canvas/Slots/Slot%d" % s
    for n in range(1, 8):
        fields["hero%d" % n] = "Heroes/hero%d" % n
        fields["hero%du" % n] = "MiniMaps/hero%du" % n
        fields["hero%du1" % n] = "Canvas/Portraits/hero%du1" % n
    objects = [
        # The manager comes first, so its start (which hides the heroes not
        # chosen) runs before theirs.
        obj(match, [fields]),
        obj("Main Camera", [{"type": "Camera", "fieldOfView": 60, "farClip": 600,
                             "background": [0.55, 0.62, 0.78, 1] if not zombies else [0.32, 0.3, 0.36, 1]},
                            {"type": "KitCamera", "distance": 6, "height": 2.6}],
            tag="MainCamera", position=(cx, 20, cz - 20), rotation=(30, 0, 0)),
        obj("Sun", [mesh("sphere", (12, 12, 12), (1.0, 0.95, 0.7), emissive=True)], position=(cx + 120, 140, cz + 200)),
        map_objects(77 if not zombies else 78),
        obj("Heroes", position=(cx, 15, cz), children=heroes),
        obj("Zone", position=(cx, 0, cz), children=[
            obj("Ring", [{"type": "LineRenderer", "width": 0.6, "loop": True, "color": [0.3, 0.6, 1.0, 0.9]},
                         {"type": "ChangeCircle", "Segments": 128, "XRadius": RING_RADIUS, "YRadius": RING_RADIUS}],
                position=(0, 0.3, 0)),
            # Built for radius 100 at scale 1; the ring scales it to its radius.
            # A translucent curtain that glows (seen from outside, and from above on the minimap).
            obj("Wall", [mesh("cylinder", (200, 30, 200), (0.3, 0.55, 1.0, 0.16), emissive=True)], tag="ZoneWall",
                position=(0, 15, 0)),
        ]),
        obj("MiniMaps", children=minimaps),
        hud(match),
        # Music and the wind over the field, from the first frame.
        obj("Sound", children=[
            obj("Music", [{"type": "AudioSource", "clip": "music_battle_zombies" if zombies else "music_battle",
                           "kind": "music_tense", "volume": 0.8, "loop": True, "playOnAwake": True, "music": True}]),
            obj("Wind", [{"type": "AudioSource", "clip": "ambience_wind", "kind": "ambience", "volume": 0.6, "loop": True,
                          "playOnAwake": True}]),
        ]),
    ]
    kind = "zombies named Zombie + number, all on one side, hunting the player" if zombies else \
        "fighters named User + number, each on a side of its own"
    templates = dict(parts)
    templates.update(copies)
    templates.update(SCENERY)
    templates["minimap"] = minimap
    templates["portrait"] = PORTRAIT
    return {"comment": "Battle match against %s." % kind, "templates": templates, "objects": rounded(objects)}


def flight_scene():
    """The flight: the drop ship circles over the map for the 5 s before the drop."""
    cx, cz = CENTRE
    ship = obj("DropShip", position=(55, 0, 0), rotation=(0, 0, 12), children=[  # banked into the turn
        obj("Fuselage", [mesh("capsule", (2.4, 11, 2.4), (0.36, 0.4, 0.34))], rotation=(90, 0, 0)),
        obj("Cockpit", [mesh("sphere", (1.8, 1.4, 2.2), (0.45, 0.7, 0.9), emissive=True)], position=(0, 0.7, 4.6)),
        obj("Wings", [mesh("box", (18, 0.3, 2.6), (0.32, 0.36, 0.3))], position=(0, 0.4, 0.6)),
        obj("Tail", [mesh("box", (0.3, 2.6, 1.8), (0.32, 0.36, 0.3))], position=(0, 1.6, -5.0)),
        obj("TailWing", [mesh("box", (6, 0.25, 1.4), (0.32, 0.36, 0.3))], position=(0, 0.6, -5.0)),
        obj("RampLight", [mesh("box", (1.6, 0.2, 0.2), (1.0, 0.25, 0.15), emissive=True)], position=(0, -1.0, -4.6)),
        obj("PropLeft", [mesh("box", (3.2, 0.15, 0.3), (0.15, 0.15, 0.15)),
                         {"type": "SpinObject", "SpinSpeed": [0, 0, 900]}], position=(-5, 0.4, 2.2)),
        obj("PropRight", [mesh("box", (3.2, 0.15, 0.3), (0.15, 0.15, 0.15)),
                          {"type": "SpinObject", "SpinSpeed": [0, 0, 900]}], position=(5, 0.4, 2.2)),
        # The camera rides behind and above the ship.
        obj("Main Camera", [{"type": "Camera", "fieldOfView": 55, "farClip": 800,
                             "background": [0.5, 0.66, 0.88, 1]}], tag="MainCamera",
            position=(0, 9, -24), rotation=(18, 0, 0)),
    ])
    clouds = []
    rng = random.Random(404)
    for i in range(14):
        ang = rng.uniform(0, 2 * math.pi)
        r = rng.uniform(20, 90)
        s = rng.uniform(8, 18)
        clouds.append(obj("Cloud%02d" % i, [mesh("sphere", (s * 1.8, s * 0.5, s), (0.97, 0.97, 1.0))],
                          position=(cx + math.cos(ang) * r, rng.uniform(30, 52), cz + math.sin(ang) * r)))
    return {"comment": "The flight before a battle match: the drop ship circles over the map; rstar1 picks the "
                       "match 5 s after the scene starts.",
            "templates": SCENERY,
            "objects": rounded([
                obj("Flight", [{"type": "rstar1"}]),
                map_objects(77),
                # The ship flies a circle of radius 55 at 45 m around the drop area's centre.
                obj("FlightPath", [{"type": "SpinObject", "SpinSpeed": [0, -14, 0]}], position=(cx, 45, cz),
                    children=[ship]),
                obj("Clouds", children=clouds),
                obj("Wind", [{"type": "AudioSource", "clip": "ambience_wind_high", "kind": "ambience", "volume": 0.8, "loop": True,
                              "playOnAwake": True}]),
                obj("Canvas", children=[
                    # A dark backing: white on the bright sky alone reads at under 1.5:1.
                    obj("Backing", [widget("Image", (0.5, 0.81), (0, 0), (860, 132), rgb((0.02, 0.03, 0.06), 0.78),
                                           sprite="pill")]),
                    obj("Title", [text("DROPPING IN...", (0.5, 0.85), (0, 0), (700, 64), 48)]),
                    obj("Hint", [text("Get ready: the jump is in 5 seconds", (0.5, 0.77), (0, 0), (800, 36), 26,
                                      (0.9, 0.9, 0.95))]),
                ]),
            ])}


def build():
    files = {"scenes/gameplay.json": battle_scene(False),
             "scenes/gameplayzombie.json": battle_scene(True),
             "scenes/voo.json": flight_scene()}
    files.update(battle_hero_templates())
    return files


if __name__ == "__main__":
    scenelib.main(__file__, build)
