#!/usr/bin/env python3
"""Writes the two wave-defence match scenes and their templates.

  content/scenes/wave0.json   game mode 0: the player's hero alone
  content/scenes/wave1.json   game mode 1: with the support heroes of areas 1 and 2
  content/templates/wave_*.json  enemy, house, prize, the seven heroes, the seven support heroes

Run from anywhere: python3 content/tools/make_wave_scenes.py [--content DIR]
The files are committed; edit this script, not the JSON, and run it again.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenelib  # noqa: E402
from scenelib import HERO_SPEED_SCALE, ROSTER, image, mesh, obj, text  # noqa: E402

# ---------------------------------------------------------------- the map
# Enemies enter on four edges (x from -13 to 50, z from -31 to 57); prizes fall
# in the bonus area (x 12..23, z 16..31). The ground covers both with a margin.
GROUND_CENTRE = [18.5, 0.0, 13.0]
GROUND_SIZE = [72.0, 1.0, 96.0]
BONUS_AREA = {"x": [12, 23], "z": [16, 31]}
SPAWN_EDGES = [  # name, centre, size (thin strips drawn on the ground)
    ("South", [15.0, 0.02, -28.0], [46.0, 0.04, 1.0]),
    ("East", [50.0, 0.02, 18.0], [1.0, 0.04, 78.0]),
    ("North", [17.5, 0.02, 57.0], [61.0, 0.04, 1.0]),
    ("West", [-13.0, 0.02, 13.0], [1.0, 0.04, 88.0]),
]
HOUSES = [("Casa1", [2.0, 0.0, 6.0]), ("Casa2", [35.0, 0.0, 8.0]), ("Casa3", [17.5, 0.0, 42.0])]
HERO_START = [17.5, 0.0, 12.0]
# The match camera behind the hero: arm length, eye height and look height (metres).
WAVE_CAMERA = (4.0, 2.25, 1.85)
OPENING_ENEMIES = [[10.0, 0.0, -28.0], [50.0, 0.0, 20.0], [30.0, 0.0, 57.0], [-13.0, 0.0, 30.0]]

# Each hero's colour on the HUD: the roster's, as the hero wears it.
HERO_COLOURS = {n: look[0][:3] for n, look in scenelib.HERO_LOOKS.items()}

# Balance: a hero alone holds the houses for a good number of waves, and the
# growing waves wear them down in the end.
ENEMY = {"speed": 1.2, "health": 160, "damage": 10}
HOUSE_HEALTH = 2000
SUPPORT = {"rate": 0.2, "range": 25}


# ---------------------------------------------------------------- templates

def weapon_children(melee, fire, distance, colour, rate=1.0):
    """The three weapon models; `rate` scales the guns' attacks per second."""
    return [
        obj("MELEE", [{"type": "Weapon", "kind": "melee", "damage": melee, "range": 1.2, "rate": 1.5},
                      mesh("box", [0.08, 0.08, 0.9], [0.8, 0.8, 0.85])], position=[0.35, 1.0, 0.4]),
        obj("pistola", [{"type": "Weapon", "kind": "pistol", "damage": fire, "range": distance,
                                     "rate": 2.0 * rate},
                        mesh("box", [0.1, 0.15, 0.35], [0.15, 0.15, 0.15])], position=[0.35, 1.2, 0.4]),
        obj("armagrande", [{"type": "Weapon", "kind": "largeGun", "damage": fire, "range": distance,
                                        "rate": 5.0 * rate},
                           mesh("box", [0.14, 0.2, 0.9], colour)], position=[0.35, 1.2, 0.5]),
    ]


def hero_template(n):
    name, speed, melee, fire, distance, hp, regen = ROSTER[n]
    colour = HERO_COLOURS[n]
    return obj(
        "Hero%d" % n, tag="Player",
        comment="%s, the player's hero in the wave-defence match (roster stats)" % name,
        components=[
            {"type": "KitCharacter", "modojogo": 1, "tipo": 1, "moveSpeed": speed, "radius": 0.45,
             "height": 1.8, "seed": n, "comment": "role 1: no bookkeeping in the wave match; tipo 1 = the player"},
            {"type": "KitHealth", "tipo": 1, "cura": "./cura", "pode": 0, "health": hp, "maxHealth": hp,
             "regeneration": regen},
            {"type": "KitActor", "modo": 2, "side": 1, "comment": "side 1: with the houses and support heroes"},
            {"type": "NameLabel", "displayName": name},
            {"type": "Arsenal", "weapons": ["./MELEE", "./pistola", "./armagrande"], "current": 1,
             "aimHeight": 1.3},
            {"type": "PlayerInput", "turnSensitivity": 3.0, "speedScale": HERO_SPEED_SCALE},
            {"type": "ChosenWeapon", "area": 0},
            {"type": "iconearma", "pistola": "./pistola", "armagrande": "./armagrande", "MELEE": "./MELEE"},
            {"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8,
             "isTrigger": False},
        ],
        children=scenelib.hero_parts(n, height=1.8) + weapon_children(melee, fire, distance, colour) + [
            obj("cura", [mesh("sphere", [1.6, 1.6, 1.6], [0.3, 1.0, 0.4, 0.45], emissive=True)], active=False,
                position=[0, 0.9, 0], comment="healing effect, 3 s after a healing contact"),
            obj("Animation", [{"type": "Animation", "clips": ["idle", "run", "shoot", "death"]}]),
        ])


def support_template(n):
    name, speed, melee, fire, distance, hp, regen = ROSTER[n]
    colour = HERO_COLOURS[n]
    return obj(
        "Support%d" % n, tag="suport",
        comment="%s as a support hero: follows the player's hero and shoots enemies in range" % name,
        components=[
            {"type": "KitCharacter", "modojogo": 3, "tipo": 0, "moveSpeed": speed, "radius": 0.45,
             "height": 1.8, "seed": n, "comment": "role 3: no bookkeeping"},
            {"type": "KitHealth", "tipo": 0, "health": hp, "maxHealth": hp, "regeneration": regen},
            {"type": "KitActor", "modo": 2, "side": 1},
            {"type": "NameLabel", "displayName": name},
            {"type": "Arsenal", "weapons": ["./MELEE", "./pistola", "./armagrande"], "current": 1},
            {"type": "ChosenWeapon", "area": 1, "comment": "each copy follows its own area"},
            {"type": "EnemyBehaviour", "mode": "escort", "leaderTag": "Player", "followDistance": 4.0,
             "thinkInterval": 0.25},
            {"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8},
        ],
        # Support heroes back the player up; they do not hold the houses alone.
        children=scenelib.hero_parts(n, height=1.8) +
        weapon_children(melee, fire, min(distance, SUPPORT["range"]), colour, SUPPORT["rate"]) + [
            obj("Label", [{"type": "KitHealthBar", "nameText3D": "./Label"},
                          {"type": "Text3D", "text": name, "characterSize": 0.15, "color": [0.8, 1, 0.8, 1]}],
                position=[0, 2.2, 0]),
        ])


def enemy_template():
    return obj(
        "Zombie", comment="a wave enemy: role 2, killed by the kill-all signal (tipo 2)",
        components=[
            {"type": "KitCharacter", "modojogo": 2, "tipo": 2, "explode": "./explode", "moveSpeed": ENEMY["speed"],
             "radius": 0.45, "height": 1.8, "podemorrer": 0},
            {"type": "KitHealth", "tipo": 0, "health": ENEMY["health"], "maxHealth": ENEMY["health"],
             "regeneration": 0},
            {"type": "KitActor", "modo": 2, "side": 2, "comment": "side 2: every enemy an ally of the others"},
            {"type": "Arsenal", "weapons": ["./Claws"], "current": 0},
            {"type": "EnemyBehaviour", "mode": "raider", "thinkInterval": 0.5},
            {"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8},
            mesh("capsule", [0.9, 1.8, 0.9], [0.35, 0.55, 0.25], part="body"),
        ],
        children=[
            obj("Claws", [{"type": "Weapon", "kind": "melee", "damage": ENEMY["damage"], "range": 0.8,
                                       "rate": 1.0}],
                position=[0, 1.1, 0.4]),
            obj("explode", [mesh("sphere", [1.6, 1.6, 1.6], [0.7, 0.1, 0.05, 0.8], emissive=True, part="effect"),
                            {"type": "SpinObject", "SpinSpeed": [0, 180, 0]}],
                active=False, position=[0, 0.8, 0], comment="death effect, shown for the 5 s before removal"),
            obj("Animation", [{"type": "Animation", "clips": ["walk", "attack", "death"]}]),
        ])


def house_template():
    return obj(
        "House", comment="a destructible structure (role 4); removed 5 s after its death",
        components=[
            {"type": "KitCharacter", "modojogo": 4, "tipo": 0, "structure": True, "radius": 2.6,
             "height": 4.0, "explode": "./explode", "torre": "./torre"},
            {"type": "KitHealth", "tipo": 0, "health": HOUSE_HEALTH, "maxHealth": HOUSE_HEALTH,
             "regeneration": 0},
            {"type": "KitActor", "modo": 2, "side": 1},
            {"type": "Collider", "shape": "box", "center": [0, 2, 0], "size": [5, 4, 5]},
        ],
        children=[
            obj("torre", [mesh("box", [5, 3, 5], [0.75, 0.62, 0.45], surface="wood")], position=[0, 1.5, 0],
                comment="the standing model, hidden when the house dies: walls, a pitched roof, door and windows",
                children=[obj("Roof", [mesh("roof", [5.8, 2.0, 5.8], [0.55, 0.18, 0.12])], position=[0, 2.5, 0]),
                          obj("Chimney", [mesh("box", [0.5, 1.2, 0.5], [0.45, 0.32, 0.28], surface="stone")], position=[1.4, 2.6, -1.0]),
                          obj("Door", [mesh("box", [1.1, 2.0, 0.08], [0.32, 0.2, 0.12], surface="wood")], position=[0, -0.5, 2.52])] +
                         [obj("Window", [mesh("box", [0.9, 0.8, 0.08], [0.16, 0.2, 0.26])], position=[x, 0.3, z])
                          for x, z in ((-1.6, 2.52), (1.6, 2.52), (-1.2, -2.52), (1.2, -2.52))] +
                         [obj("Window", [mesh("box", [0.08, 0.8, 0.9], [0.16, 0.2, 0.26])], position=[x, 0.3, 0])
                          for x in (-2.52, 2.52)]),
            obj("explode", [mesh("box", [5.5, 0.8, 5.5], [0.25, 0.22, 0.2], surface="stone")], active=False, position=[0, 0.4, 0],
                comment="the ruins", children=[
                    obj("Fire", [mesh("sphere", [2.5, 2.5, 2.5], [1.0, 0.45, 0.1, 0.7], emissive=True),
                                 {"type": "DestroyByTime", "lifetime": 4.5}], position=[0, 1.2, 0])]),
        ])


PRIZE_KINDS = [  # kind: look (0, 3, 6 a star; 1, 2 score; 4, 5 a potion)
    ("Star", "sphere", [0.45, 0.45, 0.45], [1.0, 0.85, 0.1]),
    ("Score", "box", [0.5, 0.5, 0.5], [0.2, 0.5, 1.0]),
    ("Score", "box", [0.5, 0.5, 0.5], [0.2, 0.5, 1.0]),
    ("Star", "sphere", [0.45, 0.45, 0.45], [1.0, 0.85, 0.1]),
    ("Potion", "cylinder", [0.35, 0.6, 0.35], [0.9, 0.15, 0.2]),
    ("Potion", "cylinder", [0.35, 0.6, 0.35], [0.9, 0.15, 0.2]),
    ("Star", "sphere", [0.45, 0.45, 0.45], [1.0, 0.85, 0.1]),
]


def prize_template():
    kinds = []
    for i, (what, shape, size, colour) in enumerate(PRIZE_KINDS):
        kinds.append(obj("Kind%d" % i, [mesh(shape, size, colour, emissive=True),
                                        {"type": "SpinObject", "SpinSpeed": [0, 120, 0]}],
                         active=False, comment="kind %d: %s" % (i, what.lower())))
    return obj(
        "Prize", comment="a prize; its kind is drawn when it is placed",
        components=[
            {"type": "premio", "bonus": ["./Kind%d" % i for i in range(7)], "hit": "./Hit", "pode": 0},
            {"type": "PrizeFall", "gravity": 9.8, "restHeight": 0.6},
            {"type": "Collider", "shape": "sphere", "radius": 0.9, "isTrigger": True},
        ],
        children=kinds + [
            obj("Hit", [mesh("sphere", [1.4, 1.4, 1.4], [1, 1, 1, 0.6], emissive=True)], active=False,
                comment="pick-up effect"),
        ])


# ---------------------------------------------------------------- the scene

# The HUD keeps three corners free for the phone controls that the client
# draws in touch mode (client/touch_controls.h): 250 pixels square at the
# bottom left (the stick), 300 at the bottom right (fire and weapons), 110 at
# the top right (pause). Every part near an edge is anchored to that edge, so
# it keeps its place against the controls at every window shape.
TOP_LEFT, TOP, TOP_RIGHT = [0, 1], [0.5, 1], [1, 1]
LEFT, RIGHT = [0, 0.5], [1, 0.5]
BOTTOM_RIGHT = [1, 0]
# Under the Finish and Back buttons, above the fire button's corner.
MINIMAP = {"anchor": RIGHT, "pivot": [1, 0.5], "offset": [-12, 16], "size": [110, 110]}  # x 1158..1268, y 321..431


def button(name, caption, anchor, offset, size, colour, target, method, pivot=(0.5, 0.5), font=22):
    return obj(name, [{"type": "Button", "anchor": list(anchor), "pivot": list(pivot), "offset": list(offset),
                       "size": list(size), "color": colour, "onClick": [{"target": target, "method": method}]}],
               children=[obj("Label", [text(caption, [0.5, 0.5], [0, 0], list(size), font)])])


def notice(name, priority, caption, active=False):
    """A notice of the rules: a dark backing under its text (readable on the sky), one on screen at a time."""
    backing = dict(caption, type="Image", color=[0.02, 0.03, 0.06, 0.72], sprite="pill")
    for k in ("text", "fontSize", "alignment"):
        backing.pop(k, None)
    backing["size"] = [caption["size"][0] + 40, caption["size"][1] + 16]
    return obj(name, [backing, {"type": "ScreenNotice", "priority": priority}], active=active,
               children=[obj("Text", [dict(caption, anchor=[0.5, 0.5], offset=[0, 0], pivot=[0.5, 0.5])])])


def hud(mode):
    # Dark backings under the counters read on any sky (contrast above 4.5:1).
    backing = [0.02, 0.03, 0.06, 0.66]
    kids = [
        obj("CountersBacking", [image("pill", TOP_LEFT, [120, -163], [236, 80], backing)]),
        obj("NextBacking", [image("pill", TOP, [0, -28], [380, 40], backing)]),
        obj("ScoreBacking", [image("pill", TOP_RIGHT, [-240, -53], [228, 82], backing)]),
        obj("HeroBacking", [image("pill", TOP_LEFT, [227, -51], [250, 84], backing)]),  # the hero's name and bar
        # Top left: the hero (portrait, name, health) below, the wave and the enemies under it.
        obj("WaveCaption", [text("Wave", TOP_LEFT, [64, -146], [100, 26], 20, pivot=[0.5, 0.5])]),
        obj("wavetx", [text("0", TOP_LEFT, [64, -176], [100, 40], 32, pivot=[0.5, 0.5])]),
        obj("ZombiesCaption", [text("Zombies", TOP_LEFT, [170, -146], [110, 26], 20, pivot=[0.5, 0.5])]),
        obj("zombiestx", [text("0", TOP_LEFT, [170, -176], [110, 40], 32, pivot=[0.5, 0.5])]),
        # Top middle: the countdown, the compass strip and its heading.
        obj("nexttx", [text("Next Wave in 30 seconds", TOP, [0, -28], [520, 36], 26)]),
        # Top right, left of the pause button's corner: stars and score.
        obj("StarIcon", [image("star", TOP_RIGHT, [-300, -34], [30, 30], [1, 0.85, 0.1, 1])]),
        obj("startx", [text("0", TOP_RIGHT, [-300, -70], [110, 36], 28)]),
        obj("ScoreCaption", [text("Score", TOP_RIGHT, [-175, -32], [130, 28], 22)]),
        obj("scoretx", [text("0", TOP_RIGHT, [-175, -70], [130, 40], 32)]),
        # Left, above the stick's corner (clear of it with a gesture bar too): the heal
        # button and the potions and elixir.
        # (Pressed things are a thumb's size, 100 reference pixels or more, on a phone.)
        button("HealButton", "Heal (H)", LEFT, [92, -20], [150, 100], [0.2, 0.6, 0.3, 1], "Match", "chamarCura",
               font=26),
        obj("PotionIcon", [image("potion", LEFT, [34, 56], [36, 36], [0.9, 0.15, 0.2, 1])]),
        obj("saudetx", [text("1", LEFT, [74, 56], [44, 36], 28, align=0)]),
        obj("ElixirIcon", [image("elixir", LEFT, [120, 56], [36, 36], [0.4, 0.2, 0.9, 1])]),
        obj("elixirtx", [text("0", LEFT, [160, 56], [44, 36], 28, align=0)]),
        # Right, under the score, clear of the pause button: finish to the board,
        # or back to the menu once asked (the match is lost then).
        button("ExitButton", "Finish", TOP_RIGHT, [-292, -206], [150, 100], [0.25, 0.3, 0.6, 1], "Match", "sair111"),
        button("QuitButton", "Back to menu", TOP_RIGHT, [-97, -206], [180, 100], [0.5, 0.2, 0.2, 1], "HUD/QuitAsk",
               "show", font=20),
        # The compass (the Compass scripts sit on each hero's portrait).
        obj("CompassStrip", [{"type": "RawImage", "texture": "compass_strip", "icon": "compass", "anchor": TOP, "pivot": [0.5, 1.0],
                              "offset": [0, -56], "size": [420, 34], "uvRect": [0, 0, 1, 1]}]),
        obj("CompassText", [text("N", TOP, [0, -112], [120, 28], 22)]),
        # The minimap camera draws inside this frame; the weapon in hand shows beside it.
        obj("MiniMapFrame", [image("minimap_frame", MINIMAP["anchor"], MINIMAP["offset"], MINIMAP["size"],
                                   [0.05, 0.06, 0.08, 1], pivot=MINIMAP["pivot"])]),
        # The collect window's gift and countdown, under the compass.
        obj("tempo2tx", [text("", [0.5, 0.62], [0, 0], [120, 44], 38, [1, 0.85, 0.1, 1])]),
        # Notices (all hidden until the rules show them).
        notice("meta", 2, text("Wave cleared! +5 stars", [0.5, 0.55], [0, 0], [640, 64], 44, [0.4, 1, 0.4, 1]),
            active=False),
        notice("meta2", 2, text("A new wave is coming while zombies remain!", [0.5, 0.47], [0, 0], [760, 56], 32,
                           [1, 0.6, 0.2, 1]), active=False),
        notice("coletar", 1, text("Collect the prizes!", [0.5, 0.62], [0, 0], [520, 56], 36, [1, 0.9, 0.3, 1]),
            active=False),
        obj("presente", [image("gift", [0.5, 0.72], [0, 0], [64, 64], [1, 0.4, 0.7, 1])], active=False),
        notice("alerta1", 3, text("House 1 destroyed!", [0.5, 0.42], [0, 0], [520, 50], 34, [1, 0.25, 0.2, 1]),
            active=False),
        notice("alerta2", 3, text("House 2 destroyed!", [0.5, 0.37], [0, 0], [520, 50], 34, [1, 0.25, 0.2, 1]),
            active=False),
        notice("alerta3", 3, text("House 3 destroyed!", [0.5, 0.32], [0, 0], [520, 50], 34, [1, 0.25, 0.2, 1]),
            active=False),
        notice("avisopracurar", 1, text("Healing...", [0.5, 0.25], [0, 0], [360, 46], 30, [0.4, 1, 0.5, 1]),
            active=False),
        notice("avisonapode", 1, text("Only one potion per wave", [0.5, 0.25], [0, 0], [480, 46], 30,
                                 [1, 0.5, 0.4, 1]), active=False),
    ]
    # The question before "Back to menu", over everything else of the HUD.
    kids.append(obj("QuitAsk", [image("panel", [0.5, 0.5], [0, 0], [640, 330], [0.05, 0.06, 0.1, 0.95]),
                                {"type": "PanelSwitch"}], active=False, children=[
        obj("Question", [text("Leave the match for the menu?", [0.5, 0.78], [0, 0], [600, 50], 32)]),
        obj("Detail", [text("This match's score is not kept.", [0.5, 0.6], [0, 0], [600, 40], 24,
                            [0.8, 0.84, 0.92, 1])]),
        button("Yes", "Leave", [0.3, 0.24], [0, 0], [220, 100], [0.5, 0.2, 0.2, 1], "Match", "SAIR", font=28),
        button("No", "Keep playing", [0.7, 0.24], [0, 0], [220, 100], [0.25, 0.3, 0.6, 1], "HUD/QuitAsk", "hide",
               font=24),
    ]))
    # Weapon slot markers: none, melee, pistol, large gun; beside the minimap, above the weapons' arc.
    for k, (sprite, colour) in enumerate([("slot_none", [0.6, 0.6, 0.6, 1]), ("slot_melee", [0.9, 0.9, 0.9, 1]),
                                          ("slot_pistol", [0.9, 0.8, 0.3, 1]), ("slot_large", [1.0, 0.5, 0.2, 1])]):
        kids.append(obj("slotalerta%d" % (k + 1), [image(sprite, RIGHT, [-162, 40], [64, 64], colour)],
                        active=False))
    kids.append(obj("final", [image("panel", [0.5, 0.5], [0, 0], [820, 420], [0, 0, 0, 0.75]),
                              {"type": "ScreenNotice", "priority": 10}], active=False,
                    children=[obj("Title", [text("All houses are lost", [0.5, 0.7], [0, 0], [760, 80], 56,
                                                 [1, 0.3, 0.25, 1])]),
                              obj("Sub", [text("The score goes to the board...", [0.5, 0.4], [0, 0], [760, 50],
                                               30)])]))
    for n in range(1, 8):
        name = ROSTER[n][0]
        kids.append(obj(
            "hero%du" % n, [image("portrait_hero%d" % n, TOP_LEFT, [56, -56], [84, 84], HERO_COLOURS[n] + [1]),
                            {"type": "Compass", "CompassImage": "HUD/CompassStrip", "Player": "Heroes/Hero%d" % n,
                             "CompassDirectionText": "HUD/CompassText"}],
            active=False, comment="portrait of hero %d; its compass follows that hero" % n,
            children=[obj("Name", [text(name, [1, 1], [129, -4], [200, 26], 20, pivot=[0.5, 1])])]))
        kids.append(obj(
            "hero%du1" % n, [{"type": "Slider", "anchor": TOP_LEFT, "pivot": [0, 0.5], "offset": [112, -72],
                              "size": [230, 22], "color": [0.15, 0.15, 0.15, 0.8], "value": 1, "minValue": 0,
                              "maxValue": 1},
                             {"type": "KitHealthBar", "health": "Heroes/Hero%d" % n, "slider": "HUD/hero%du1" % n,
                              "fill": "HUD/hero%du1/Fill" % n, "arteviva": "HUD/hero%du1/Alive" % n,
                              "artemorta": "HUD/hero%du1/Dead" % n}],
            active=False, comment="health bar of hero %d" % n,
            children=[obj("Fill", [image("bar_fill", [0.5, 0.5], [0, 0], [226, 18], [0.2, 0.85, 0.3, 1])]),
                      obj("Dead", [image("skull", [1, 0.5], [26, 0], [26, 26], [0.8, 0.2, 0.2, 1])]),
                      obj("Alive", [image("heart", [1, 0.5], [26, 0], [26, 26], [0.3, 1, 0.4, 1])])]))
    return obj("HUD", children=kids, comment="screen-space widgets on a 1280x720 reference screen")


def waves_component():
    c = {
        "type": "waves",
        "comment": "scene data: the counters and flags below start at 0; the rest is set by the match start",
        "inimigos": "wave_enemy", "bonus": "wave_prize",
        "podemeta": 0, "podecurar": 0, "podecasa1": 0, "podecasa2": 0, "podecasa3": 0,
        "tempo2": 0.0, "star": 0, "zombies": 0,
        "wavetx": "HUD/wavetx", "zombiestx": "HUD/zombiestx", "nexttx": "HUD/nexttx", "scoretx": "HUD/scoretx",
        "startx": "HUD/startx", "tempo2tx": "HUD/tempo2tx", "elixirtx": "HUD/elixirtx", "saudetx": "HUD/saudetx",
        "meta": "HUD/meta", "meta2": "HUD/meta2", "coletar": "HUD/coletar", "presente": "HUD/presente",
        "final": "HUD/final", "alerta1": "HUD/alerta1", "alerta2": "HUD/alerta2", "alerta3": "HUD/alerta3",
        "avisopracurar": "HUD/avisopracurar", "avisonapode": "HUD/avisonapode",
        "musicaintro": "Music/Intro", "musicaaction": "Music/Action", "musicaboss": "Music/Boss",
        "novacam": "Cameras/NovaCam", "todascam": "Cameras/Match",
        "casa": "Houses/Casa1", "casa2": "Houses/Casa2", "casa3": "Houses/Casa3",
        "chega": "Sounds/Chega",
    }
    for k in range(1, 5):
        c["slotalerta%d" % k] = "HUD/slotalerta%d" % k
    for n in range(1, 8):
        c["hero%d" % n] = "Heroes/Hero%d" % n
        c["hero%du" % n] = "HUD/hero%du" % n
        c["hero%du1" % n] = "HUD/hero%du1" % n
        c["cura%d" % n] = "Heroes/Hero%d/Heal" % n
    return c


def heroes_root():
    kids = []
    for n in range(1, 8):
        kids.append(obj(
            "Hero%d" % n, template="wave_hero%d" % n, active=False, position=HERO_START,
            comment="shown by the match start when \"hero\" is %d" % n,
            children=[obj("Heal", tag="saude", active=False, position=[0, 0.9, 0],
                          comment="heal object: switched on by a potion; its contact heals the hero",
                          components=[{"type": "Collider", "shape": "sphere", "radius": 0.6, "isTrigger": True},
                                      {"type": "colisorcura", "cura1": "Heroes/Hero%d/Heal" % n},
                                      {"type": "HealPulse", "lifetime": 0.5},
                                      mesh("sphere", [1.2, 1.2, 1.2], [0.3, 1.0, 0.4, 0.35], emissive=True)])]))
    return obj("Heroes", children=kids)


def support_root():
    areas = []
    for area, offset in ((1, [-2.5, 0, -2.0]), (2, [2.5, 0, -2.0])):
        start = [HERO_START[0] + offset[0], 0.0, HERO_START[2] + offset[2]]
        kids = [obj("None", active=False, comment="shown when the area holds no hero")]
        for n in range(1, 8):
            support = obj("Support%d" % n, template="wave_support%d" % n, active=False, position=start)
            support["ChosenWeapon"] = {"area": area}
            kids.append(support)
        areas.append(obj(
            "Area%d" % area,
            [{"type": "heroes", "area": area, "suporte": ["Support/Area%d/None" % area] +
              ["Support/Area%d/Support%d" % (area, n) for n in range(1, 8)]}],
            children=kids, comment="the support hero of area %d (\"suportehero%d\")" % (area, area)))
    return obj("Support", children=areas)


def scene(mode):
    objects = [
        obj("Match", [waves_component()],
            comment="the wave controller; first, so the chosen hero is shown before the others are created"),
        obj("Map", children=[
            obj("Ground", [mesh("plane", GROUND_SIZE, [0.32, 0.45, 0.26], surface="grass")], position=[GROUND_CENTRE[0], 0.0,
                                                                              GROUND_CENTRE[2]]),
            obj("SpawnEdges", comment="enemies enter along these four strips",
                children=[obj(n, [mesh("box", s, [0.45, 0.15, 0.12], surface="dirt")], position=c) for n, c, s in SPAWN_EDGES]),
            obj("BonusArea", [mesh("plane", [BONUS_AREA["x"][1] - BONUS_AREA["x"][0] + 1, 1,
                                        BONUS_AREA["z"][1] - BONUS_AREA["z"][0] + 1], [0.45, 0.55, 0.3], surface="grass")],
                position=[(BONUS_AREA["x"][0] + BONUS_AREA["x"][1]) / 2, 0.01,
                          (BONUS_AREA["z"][0] + BONUS_AREA["z"][1]) / 2],
                comment="prizes fall here after a cleared wave"),
            obj("Well", [mesh("cylinder", [2.0, 1.0, 2.0], [0.5, 0.5, 0.55], surface="stone"),
                         {"type": "Collider", "shape": "box", "center": [0, 0.5, 0], "size": [2, 1, 2]}],
                position=[17.5, 0, 23.5]),
        ]),
        obj("Houses", children=[obj(n, template="wave_house", position=p) for n, p in HOUSES]),
        heroes_root(),
        # The match start counts 4 enemies ("zombies" = 4) before any wave: these
        # are they, one on each edge, so the count matches the field and a wave
        # can be cleared.
        obj("Zombies", comment="the four enemies the match starts with",
            children=[obj("Zombie%d" % (i + 1), template="wave_enemy", position=p)
                      for i, p in enumerate(OPENING_ENEMIES)]),
    ]
    if mode == 1:
        objects.append(support_root())
    objects += [
        obj("Cameras", children=[
            obj("NovaCam", [{"type": "Camera", "fieldOfView": 55, "depth": 0}], tag="MainCamera",
                position=[18.0, 38.0, -30.0], rotation=[45, 0, 0], comment="the opening view, for 6 s"),
            obj("Match", active=False, comment="the match cameras", children=[
                # Close and looking over the head: on a phone's wide, low screen
                # the hero stands large in the lower half, the way ahead above it.
                obj("MainCamera", [{"type": "Camera", "fieldOfView": 60, "depth": 0},
                                   {"type": "KitCamera", "distance": WAVE_CAMERA[0], "height": WAVE_CAMERA[1],
                                    "lookHeight": WAVE_CAMERA[2]}],
                    tag="MainCamera", position=[HERO_START[0], WAVE_CAMERA[1], HERO_START[2] - WAVE_CAMERA[0]])]),
        ]),
        obj("MiniMapCamera", [{"type": "Camera", "fieldOfView": 60, "orthographic": True,
                               "orthographicSize": 22, "viewport": [0.8, 0.36, 0.184, 0.328],
                               "depth": 1, "viewportFrame": "HUD/MiniMapFrame"},
                              {"type": "MiniMapFollow", "RotateWithPlayer": False, "MiniMapHeight": 40.0}],
            position=[HERO_START[0], 40, HERO_START[2]], rotation=[90, 0, 0],
            comment="after the controller and the heroes, so the chosen hero is found at creation"),
        obj("Music", children=[
            obj("Intro", [{"type": "AudioSource", "clip": "music_calm", "kind": "music", "loop": True, "playOnAwake": True,
                           "music": True, "volume": 0.7}]),
            obj("Action", [{"type": "AudioSource", "clip": "music_action", "kind": "music_tense", "loop": True, "playOnAwake": True,
                            "music": True, "volume": 0.8}], active=False),
            obj("Boss", [{"type": "AudioSource", "clip": "music_boss", "kind": "music_boss", "loop": True, "playOnAwake": True,
                          "music": True, "volume": 0.9}], active=False),
        ]),
        obj("Sounds", children=[obj("Chega", [{"type": "AudioSource", "clip": "wave_arrives", "kind": "alert", "volume": 1.0}]),
                                obj("Ambience", [{"type": "AudioSource", "clip": "ambience_wind", "kind": "ambience", "loop": True,
                                                  "playOnAwake": True, "volume": 0.8}],
                                    comment="the yard's wind under the music, between waves too")]),
        obj("Sun", [mesh("sphere", [4, 4, 4], [1.0, 0.95, 0.7], emissive=True)], position=[60, 80, 60]),
        hud(mode),
    ]
    what = "the hero alone" if mode == 0 else "the hero with the support heroes of areas 1 and 2"
    return {"comment": "Wave-defence match, game mode %d: %s."
                       % (mode, what),
            "objects": objects}


def build():
    files = {"templates/wave_enemy.json": enemy_template(),
             "templates/wave_house.json": house_template(),
             "templates/wave_prize.json": prize_template()}
    for n in range(1, 8):
        files["templates/wave_hero%d.json" % n] = hero_template(n)
        files["templates/wave_support%d.json" % n] = support_template(n)
    files["scenes/wave0.json"] = scene(0)
    files["scenes/wave1.json"] = scene(1)
    return files


if __name__ == "__main__":
    scenelib.main(__file__, build)
