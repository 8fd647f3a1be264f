#!/usr/bin/env python3
"""Writes the front end's scene files (intro, name entry, loading scenes, main
menu) and the menu templates from the layout below.

    python3 content/tools/make_frontend_scenes.py [--content DIR] [--source DIR]

Widgets are laid out in 1280x720 reference pixels: anchor/pivot are fractions
of the parent rectangle (y up), offset and size are pixels.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenelib  # noqa: E402
from scenelib import ROSTER, WHITE, image, mesh, obj, text, weapon_choice, widget  # noqa: E402

# ----------------------------------------------------------------- palette
INK = [0.06, 0.07, 0.1, 0.88]
PANEL = [0.1, 0.12, 0.18, 0.9]
PANEL_LIGHT = [0.18, 0.21, 0.3, 0.92]
SOLID = [0.1, 0.12, 0.18, 1]  # a screen's panel laid over the menu's buttons: nothing shows through
GOLD = [1.0, 0.78, 0.25, 1]
RED = [0.78, 0.2, 0.18, 1]
GREEN = [0.25, 0.66, 0.32, 1]
BLUE = [0.2, 0.42, 0.78, 1]
PURPLE = [0.5, 0.3, 0.7, 1]
GREY = [0.55, 0.58, 0.64, 1]
DIM = [0.7, 0.74, 0.82, 1]

# ----------------------------------------------------------------- builders


def part(name, shape, size, color, position, rotation=None, emissive=False, active=None, figure=None):
    """An object of one mesh; `figure`: which part of a figure's body it is (scenelib.BODY_PARTS)."""
    return obj(name, [mesh(shape, size, color, emissive, part=figure)], position=position,
               rotation=rotation, active=active)


def label(name, caption, **kw):
    return obj(name, [text(caption, **kw)])


def panel(name, color, anchor, offset, size, children=None, active=None, extra=None, sprite="panel",
          pivot=None):
    comps = [image(sprite, anchor, offset, size, color, pivot)]
    if extra:
        comps += extra
    return obj(name, comps, children, active=active)


def button(name, caption, anchor, offset, size, color, on_click, font=26, children=None,
           active=None, text_color=WHITE):
    comps = [widget("Button", anchor, offset, size, color,
                    onClick=[{"target": t, "method": m} for t, m in on_click])]
    kids = [label("Label", caption, font=font, color=text_color, size=size)]
    if children:
        kids += children
    return obj(name, comps, kids, active=active)


def camera(name, position, rotation, fov=50, depth=0, background=(0.05, 0.07, 0.12, 1),
           active=None, tag="MainCamera"):
    return obj(name, [{"type": "Camera", "fieldOfView": fov, "depth": depth,
                       "background": list(background)}],
               position=position, rotation=rotation, active=active, tag=tag)


def sound(name, clip, kind, volume=1.0):
    return obj(name, [{"type": "AudioSource", "clip": clip, "kind": kind, "volume": volume}])


def scene(comment, objects, templates=None):
    doc = {"comment": comment, "objects": objects}
    if templates:
        doc["templates"] = templates
    return doc


# ----------------------------------------------------------------- heroes

HERO_LOOKS = scenelib.HERO_LOOKS
HERO_NAMES = {n: hero[0] for n, hero in ROSTER.items()}


def ink_on(colour):
    """White text on a dark colour, near-black on a light one."""
    r, g, b = colour[:3]
    return WHITE if 0.299 * r + 0.587 * g + 0.114 * b < 0.55 else [0.08, 0.08, 0.1, 1]


# How tall a figure's parts reach (the head's top); the client draws it that tall.
FIGURE_HEIGHT = scenelib.FIGURE_HEIGHT
# The kind of weapon each look's own weapon is, as a figure holds it.
WEAPON_KINDS = {"rifle": "largeGun", "pistol": "pistol", "sniper": "largeGun", "cannon": "largeGun",
                "blade": "melee"}


# The seed of the player's own figure (the heroes' are their numbers).
AVATAR_SEED = 100


def figure_marker(seed):
    """Marks a figure the client draws as an articulated character (presentation
    only); figures with one seed look alike where the scene does not say."""
    return {"type": "Mannequin", "height": FIGURE_HEIGHT, "seed": seed}


def hero_figure_parts(name, n, position, scale=1.0, active=False, rotation=(0, 180, 0), lite=False):
    """A hero's figure built in place; `lite` keeps four parts (small figures). Its
    weapon is not part of it (see hero_weapon)."""
    kids = scenelib.hero_parts(n, lite)
    return obj(name, [figure_marker(n)], kids, active=active, position=position, rotation=list(rotation),
               scale=scale)


def hero_weapon(n):
    """Hero n's own weapon, in its figure's right hand."""
    _, accent, weapon, _ = HERO_LOOKS[n]
    if weapon == "rifle":
        return part("Weapon", "box", [0.08, 0.1, 0.8], [0.12, 0.12, 0.12, 1], [0.45, 1.05, 0.35])
    if weapon == "pistol":
        return part("Weapon", "box", [0.07, 0.14, 0.3], [0.1, 0.1, 0.1, 1], [0.45, 0.95, 0.2])
    if weapon == "sniper":
        return part("Weapon", "cylinder", [0.06, 1.3, 0.06], [0.1, 0.1, 0.1, 1], [0.45, 1.1, 0.5],
                    rotation=[90, 0, 0])
    if weapon == "cannon":
        return part("Weapon", "cylinder", [0.22, 0.9, 0.22], accent, [0.55, 1.2, 0.3], rotation=[90, 0, 0])
    return part("Weapon", "box", [0.05, 0.9, 0.1], [0.85, 0.88, 0.92, 1], [0.48, 1.1, 0.25], rotation=[20, 0, 0])


def hero_template_name(n, lite=False):
    return ("menu_hero_lite%d" if lite else "menu_hero%d") % n


def hero_template(n, lite=False):
    doc = hero_figure_parts(hero_template_name(n, lite), n, None, scale=None, active=None,
                            rotation=(0, 0, 0), lite=lite)
    doc.pop("rotation", None)
    doc["comment"] = "The figure of hero %d (%s)%s." % (n, HERO_NAMES[n], ", small" if lite else "")
    return doc


def hero_figure(name, n, position, scale=1.0, active=False, rotation=(0, 180, 0), lite=False, children=None,
                path=None):
    """A copy of hero n's figure template, placed. With `path` (its own path)
    it holds its own weapon; else `children` may give it another."""
    weapon = {}
    if path is not None:
        children = [hero_weapon(n)] + (children or [])
        weapon = {WEAPON_KINDS[HERO_LOOKS[n][2]]: path + "/Weapon"}
    o = obj(name, template=hero_template_name(n, lite), position=position, rotation=list(rotation),
            scale=scale if scale != 1.0 else None, active=active if active is False else None,
            children=children)
    if weapon:
        o["Mannequin"] = weapon
    return o


# Where a figure's right hand holds its weapon, in the figure's own frame.
HAND = [0.42, 0.95, 0.2]


def armed_figure(name, n, position, path, area, **kw):
    """A hero figure holding the weapon chosen for its area (`path` is the figure's parent's)."""
    arms = path + "/" + name + "/Arms"
    o = hero_figure(name, n, position, children=[weapon_choice(arms, area, HAND)], **kw)
    o["Mannequin"] = {"melee": arms + "/arma1", "pistol": arms + "/arma2", "largeGun": arms + "/arma3"}
    return o


# ----------------------------------------------------------------- avatar (outfits and masks)

OUTFIT_COLOURS = [
    [0.45, 0.45, 0.5, 1], [0.7, 0.2, 0.2, 1], [0.2, 0.5, 0.25, 1], [0.2, 0.3, 0.7, 1],
    [0.8, 0.65, 0.2, 1], [0.5, 0.25, 0.6, 1], [0.15, 0.15, 0.15, 1], [0.9, 0.9, 0.9, 1],
    [0.55, 0.35, 0.2, 1], [0.2, 0.65, 0.7, 1], [0.85, 0.45, 0.15, 1], [0.35, 0.4, 0.2, 1],
    [0.75, 0.3, 0.55, 1], [0.3, 0.3, 0.45, 1], [0.6, 0.1, 0.1, 1]]


def mask_colour(k):
    # 31 distinct looks: hue walk with alternating brightness.
    h = (k * 0.137) % 1.0
    v = 0.9 if k % 2 else 0.6
    i = int(h * 6)
    f = h * 6 - i
    p, q, t = 0.15 * v, v * (1 - f * 0.85), v * (0.15 + f * 0.85)
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i % 6]
    return [round(r, 3), round(g, 3), round(b, 3), 1]


def avatar_template():
    outfits = [part("ROUPA%d" % k, "box", [0.62, 0.72, 0.38], OUTFIT_COLOURS[k], [0, 1.2, 0],
                    active=(k == 0), figure="body") for k in range(15)]
    masks = []
    for k in range(31):
        shape = ["box", "sphere", "cylinder"][k % 3]
        size = [0.3, 0.16, 0.06] if shape == "box" else [0.3, 0.2, 0.08]
        masks.append(part("MASK%d" % k, shape, size, mask_colour(k), [0, 1.8, 0.17],
                          rotation=[90, 0, 0] if shape == "cylinder" else None, active=(k == 0), figure="gear"))
    return {
        "comment": "The player's figure with its 15 outfits and 31 masks (one of each shown by the appearance scripts).",
        "name": "menu_avatar",
        "components": [figure_marker(AVATAR_SEED)],
        "children": [
            part("Legs", "capsule", [0.45, 0.9, 0.35], [0.18, 0.18, 0.2, 1], [0, 0.45, 0], figure="legs"),
            part("Head", "sphere", [0.34, 0.36, 0.34], [0.86, 0.7, 0.58, 1], [0, 1.78, 0], figure="head"),
            part("ArmL", "capsule", [0.16, 0.6, 0.16], [0.3, 0.3, 0.33, 1], [-0.42, 1.15, 0], figure="arm"),
            part("ArmR", "capsule", [0.16, 0.6, 0.16], [0.3, 0.3, 0.33, 1], [0.42, 1.15, 0], figure="arm"),
            obj("Outfits", children=outfits),
            obj("Masks", children=masks),
        ],
    }


def appearance_fields(root):
    f = {}
    for k in range(15):
        f["ROUPA%d" % k] = "%s/Outfits/ROUPA%d" % (root, k)
    for k in range(31):
        f["MASK%d" % k] = "%s/Masks/MASK%d" % (root, k)
    return f


# ----------------------------------------------------------------- shared scenery

def night_backdrop(ground=(0.12, 0.16, 0.12, 1)):
    return obj("World", children=[
        part("Ground", "plane", [60, 1, 60], list(ground), [0, 0, 0]),
        part("Moon", "sphere", [3, 3, 3], [0.95, 0.92, 0.8, 1], [-14, 16, 40], emissive=True),
        obj("House1", position=[-6, 0, 10], rotation=[0, 20, 0], children=[
            part("Walls", "box", [4, 3, 4], [0.45, 0.33, 0.25, 1], [0, 1.5, 0]),
            part("Roof", "box", [4.6, 0.6, 4.6], [0.35, 0.12, 0.1, 1], [0, 3.3, 0]),
            part("Window", "box", [0.8, 0.8, 0.05], [1.0, 0.8, 0.35, 1], [0.8, 1.6, -2.02], emissive=True)]),
        obj("House2", position=[7, 0, 14], rotation=[0, -15, 0], children=[
            part("Walls", "box", [5, 3.5, 4], [0.4, 0.38, 0.33, 1], [0, 1.75, 0]),
            part("Roof", "box", [5.6, 0.6, 4.6], [0.22, 0.2, 0.3, 1], [0, 3.8, 0]),
            part("Window", "box", [0.8, 0.8, 0.05], [1.0, 0.8, 0.35, 1], [-1, 1.8, -2.02], emissive=True)]),
        obj("Trees", children=[
            obj("Tree%d" % i, position=[x, 0, z], children=[
                part("Trunk", "cylinder", [0.3, 2, 0.3], [0.3, 0.2, 0.12, 1], [0, 1, 0]),
                part("Crown", "sphere", [2, 2.4, 2], [0.12, 0.3, 0.16, 1], [0, 2.8, 0])])
            for i, (x, z) in enumerate([(-12, 18), (-3, 22), (12, 20), (16, 8), (-16, 6)])]),
    ])


# ----------------------------------------------------------------- intro

def intro_scene():
    return scene(
        "The first scene: title, play (to the name entry) and the store page; holds the first-run grant.",
        [
            camera("Main Camera", [0, 2.2, -9], [6, 0, 0], fov=55),
            night_backdrop(),
            hero_figure("Hero", 1, [1.8, 0, -2], scale=1.0, active=True, rotation=(0, 200, 0), path="Hero"),
            hero_figure("Partner", 4, [-2.2, 0, -1], scale=1.0, active=True, rotation=(0, 160, 0), path="Partner"),
            obj("Game", [{"type": "intro", "cena": "nome"}, {"type": "rsetar"}]),
            obj("Canvas", children=[
                panel("Shade", [0, 0, 0, 0.35], [0.5, 0.5], [0, 0], [4000, 4000], sprite="gradient"),  # any window
                label("Title", "DUSKWARD", font=96, color=GOLD, anchor=(0.5, 0.78), size=(900, 120)),
                label("Subtitle", "Hold the houses until dawn", font=30, color=DIM,
                      anchor=(0.5, 0.66), size=(700, 44)),
                button("Play", "PLAY", [0.5, 0.31], [0, 0], [320, 100], RED,
                       [("Game", "chamarjogo")], font=40),
                button("Store", "MORE GAMES", [0.5, 0.125], [0, 0], [260, 100], PANEL_LIGHT,
                       [("Game", "chamarsite")], font=24),
                label("Version", "v1.0", font=18, color=GREY, anchor=(1, 0), pivot=(1, 0),
                      offset=(-16, 12), size=(120, 28), align=2),
            ]),
        ])


def name_scene():
    return scene(
        "The name entry: asks for the player's name once (stored as typed), then shows it; continue leads to loadmenu2.",
        [
            camera("Main Camera", [0, 2.2, -9], [6, 0, 0], fov=55),
            night_backdrop(),
            obj("Entry", [{"type": "introok", "nomet": "Canvas/Known/Name", "tela1": "Canvas/Ask",
                           "tela2": "Canvas/Known", "nomeinput": "Canvas/Ask/Input", "vazio": "Canvas/Ask/Empty"}]),
            obj("Canvas", children=[
                panel("Ask", PANEL, [0.5, 0.5], [0, 0], [640, 400], children=[
                    label("Title", "WHAT IS YOUR NAME?", font=40, color=GOLD, anchor=(0.5, 0.86),
                          size=(600, 56)),
                    label("Hint", "It goes on the score board with every score (10 letters at most).", font=22,
                          color=DIM, anchor=(0.5, 0.72), size=(600, 32)),
                    obj("Empty", [text("Type a name first", font=22, color=[1, 0.55, 0.4, 1], anchor=(0.5, 0.31),
                                       size=(400, 26))], active=False),
                    # Enter in the field saves, as the button does.
                    obj("Input", [widget("InputField", [0.5, 0.47], [0, 0], [460, 100], [0.95, 0.95, 0.97, 1],
                                         placeholder="Your name", characterLimit=10,
                                         onSubmit=[{"target": "Entry", "method": "salvar"}])]),
                    button("Save", "SAVE", [0.5, 0.15], [0, 0], [240, 100], GREEN,
                           [("Entry", "salvar")], font=30),
                ]),
                panel("Known", PANEL, [0.5, 0.5], [0, 0], [640, 360], active=False, children=[
                    label("Welcome", "WELCOME,", font=34, color=DIM, anchor=(0.5, 0.8), size=(600, 48)),
                    label("Name", "", font=56, color=GOLD, anchor=(0.5, 0.58), size=(600, 72)),
                    button("Continue", "CONTINUE", [0.5, 0.2], [0, 0], [300, 70], RED,
                           [("Entry", "sair")], font=32),
                ]),
            ]),
        ])


# ----------------------------------------------------------------- loading scenes

TIPS = {
    "loadmenu": "Stars from cleared waves buy new heroes.",
    "loadmenu2": "Every 100 experience is a new level.",
    "loadgame0": "Drink a potion once per wave to heal.",
    "loadgame1": "Your two support heroes fight beside you.",
}


def loading_scene(name, target, tempo, ads, team=False):
    objects = [
        camera("Main Camera", [0, 1.6, -5], [5, 0, 0], fov=50, background=(0.03, 0.04, 0.07, 1)),
        obj("Loader", [{"type": "loadojk", "CENA": target, "tempo": tempo}]),
    ]
    if ads:
        # After the loader, so the service is initialised when readiness is asked.
        objects.append(obj("Ads", [{"type": "showAds"}]))
    if team:
        # The three heroes of the equipment screen, as they go into the match.
        areas = []
        for a, x in [(0, 0), (1, -1.6), (2, 1.6)]:
            z = 0.4 if a == 0 else 1.2
            entries = [obj("None", position=[x, 0, z], active=False)]
            entries += [armed_figure("Hero%d" % n, n, [x, 0, z], "Team/Area%d" % a, a, scale=1.0 if a == 0 else 0.85)
                        for n in range(1, 8)]
            comp = {"type": "heroes", "area": a, "suporte": ["Team/Area%d/%s" % (a, e["name"]) for e in entries]}
            areas.append(obj("Area%d" % a, [comp], entries))
        objects.append(obj("Team", children=areas))
    objects.append(obj("Canvas", children=[
        label("Title", "LOADING", font=54, color=GOLD, anchor=(0.5, 0.2), size=(600, 70)),
        panel("Bar", PANEL_LIGHT, [0.5, 0.12], [0, 0], [520, 14], sprite="bar"),
        label("Tip", TIPS[name], font=24, color=DIM, anchor=(0.5, 0.06), size=(900, 34)),
    ]))
    return scene("Loading scene: starts the advertising service, waits %s s of game time, loads %s." %
                 (tempo, target), objects)


# ----------------------------------------------------------------- menu

def menu_scene():
    M = "Manager"
    heroes_root = "Heroes"

    # --- the 3D stage of the menu view and the hero screen
    stage = obj("Stage", children=[
        part("Floor", "plane", [40, 1, 40], [0.09, 0.1, 0.14, 1], [0, 0, 0]),
        part("Pedestal", "cylinder", [2.2, 0.3, 2.2], [0.25, 0.27, 0.34, 1], [0.6, 0.15, 0]),
        part("PedestalRing", "cylinder", [2.35, 0.06, 2.35], GOLD, [0.6, 0.31, 0], emissive=True),
        part("Backdrop", "box", [24, 10, 0.4], [0.12, 0.13, 0.2, 1], [0, 5, 6]),
        part("BannerL", "box", [1.2, 4, 0.1], [0.5, 0.1, 0.1, 1], [-5, 4, 5.7]),
        part("BannerR", "box", [1.2, 4, 0.1], [0.5, 0.1, 0.1, 1], [6, 4, 5.7]),
        part("Lamp", "sphere", [0.6, 0.6, 0.6], [1, 0.85, 0.5, 1], [0.6, 4.5, 1], emissive=True),
    ])
    figures = obj(heroes_root, children=[
        hero_figure("hero%d" % n, n, [0.6, 0.3, 0], active=False, path="%s/hero%d" % (heroes_root, n))
        for n in range(1, 8)])
    avatar = obj("Avatar", [dict({"type": "MUDARPLAYER"}, **appearance_fields("Avatar"))],
                 template="menu_avatar", position=[-2.4, 0, 0.8], rotation=[0, 200, 0])
    rank_figure = obj("RankFigure", active=False, position=[-1.5, 0, 0.8], scale=[0.8, 0.8, 0.8], children=[
        part("Step2", "box", [0.9, 0.6, 0.9], GREY, [-0.9, 0.3, 0]),
        part("Step1", "box", [0.9, 0.9, 0.9], GOLD, [0, 0.45, 0]),
        part("Step3", "box", [0.9, 0.4, 0.9], [0.7, 0.45, 0.25, 1], [0.9, 0.2, 0]),
        part("Cup", "cylinder", [0.35, 0.5, 0.35], GOLD, [0, 1.2, 0], emissive=True),
        part("CupTop", "sphere", [0.5, 0.2, 0.5], GOLD, [0, 1.5, 0], emissive=True),
    ])

    manager = obj(M, [
        {"type": "MANAGERMENU",
         **{"hero%d" % n: "%s/hero%d" % (heroes_root, n) for n in range(1, 8)},
         "nametx": "Canvas/HeroScreen/Stats/Name",
         "escolhidotx": "Canvas/HeroScreen/Owned/Choose/Label",
         "porque": "Canvas/EquipScreen/Why",
         "infotx": "Canvas/HeroScreen/Info/Text",
         "spedtx": "Canvas/HeroScreen/Stats/Speed",
         "attackmeleetx": "Canvas/HeroScreen/Stats/Melee",
         "weapontx": "Canvas/HeroScreen/Stats/Fire",
         "distanciatx": "Canvas/HeroScreen/Stats/Distance",
         "haealthtx": "Canvas/HeroScreen/Stats/Health",
         "regetx": "Canvas/HeroScreen/Stats/Regeneration",
         "tipotx": "Canvas/HeroScreen/Stats/Class",
         "modojogo1": "Canvas/Home/Modes/Mode0/Marker",
         "modojogo2": "Canvas/Home/Modes/Mode1/Marker",
         "brilho": "Canvas/Home/PlayGlow",
         "nobrilho": "Canvas/Home/TeamHint",
         "camera1": "Main Camera",
         "camera2": "Hero Camera",
         "uihero": "Canvas/HeroScreen",
         "uimanin": "Canvas/Main",
         "telaanima": "Canvas/HeroScreen/Info",
         "sliderlevel": "Canvas/Main/TopBar/XpBar",
         "xptx": "Canvas/Main/TopBar/XpBar/XpText",
         "leveltx": "Canvas/Main/TopBar/Level/LevelText",
         "PODEUSAR": "Canvas/HeroScreen/Owned",
         "NOPODEUSAR": "Canvas/HeroScreen/Locked",
         "scoretx": "Canvas/Main/TopBar/Best/ScoreText",
         "startx": "Canvas/Main/TopBar/Stars/StarText",
         "telarank": "Canvas/Home/RankPanel",
         "bonecorank": "RankFigure",
         "telamenu": "Canvas/Home/MenuPanel",
         "bonecomenu": "Avatar",
         "precotx": "Canvas/HeroScreen/Locked/Price/PriceText",
         "aviso": "Canvas/Warning",
         "telainfo": "Canvas/HeroScreen/Info",
         "click": "Manager/Click",
         "buy": "Manager/Buy",
         "telaequipar": "Canvas/EquipScreen",
         "seleciona1": "Canvas/EquipScreen/Slots/Area0/Highlight",
         "seleciona2": "Canvas/EquipScreen/Slots/Area1/Highlight",
         "seleciona3": "Canvas/EquipScreen/Slots/Area2/Highlight",
         **{"heroipodeusar%d" % n: "Canvas/EquipScreen/Roster/Slot%d/Available" % n for n in range(1, 8)},
         "area": 0},
        {"type": "menu"},
        {"type": "SettingsButton"},
    ], [sound("Click", "click", "click", 0.8), sound("Buy", "buy", "pickup")])

    music = obj("Music", [{"type": "AudioSource", "clip": "menu_theme", "kind": "music", "loop": True,
                           "playOnAwake": True, "music": True, "volume": 0.6}])

    # --- layout. The home view stays on under the hero, team and look screens,
    # so each of those keeps clear of its buttons or covers them whole with a
    # panel of its own, in the same three places: the left column (where the
    # menu's buttons are), the right panel (the battle buttons) and the strip
    # along the bottom (modes and play).
    LEFT = dict(anchor=[0, 0.5], offset=[175, 40], size=[330, 440])   # x 10..340, y 180..620
    RIGHT = dict(anchor=[1, 0.5], offset=[-150, 65], size=[280, 310])  # x 990..1270, y 270..580
    # As wide as any window (a phone's is wider than the reference screen): it covers the bottom strip.
    BOTTOM = dict(anchor=[0.5, 0], offset=[0, 87], size=[4000, 164])  # y 5..169

    def column(name, box, children, active=None, extra=None):
        return panel(name, SOLID, box["anchor"], box["offset"], box["size"], children=children, active=active,
                     extra=extra)

    # --- top bar (the main interface, kept on over the hero screen)
    top_bar = panel("TopBar", INK, [0.5, 1], [0, 0], [1280, 86], pivot=[0.5, 1], children=[
        panel("Level", [0.85, 0.6, 0.15, 1], [0, 0.5], [60, 0], [76, 76], sprite="badge", children=[
            label("Caption", "LVL", font=16, color=INK, anchor=(0.5, 0.8), size=(70, 20)),
            label("LevelText", "1", font=34, color=INK, anchor=(0.5, 0.4), size=(70, 40)),
        ]),
        obj("XpBar", [widget("Slider", [0, 0.5], [270, -8], [300, 22], [0.3, 0.75, 1.0, 1],
                             value=0, minValue=0, maxValue=100)], [
            label("Caption", "EXPERIENCE", font=16, color=DIM, anchor=(0, 1), pivot=(0, 0),
                  offset=(0, 4), size=(200, 22), align=0),
            label("XpText", "0/100", font=18, color=WHITE, size=(300, 22)),
        ]),
        button("Settings", "SETTINGS", [0.5, 0.5], [25, 0], [150, 48], PANEL_LIGHT, [("Manager", "open")], font=20),
        panel("Stars", PANEL_LIGHT, [1, 0.5], [-420, 0], [200, 56], sprite="pill", children=[
            obj("Icon", [image("star", (0, 0.5), (30, 0), (40, 40), GOLD)]),
            label("StarText", "0", font=30, color=GOLD, anchor=(0, 0.5), offset=(120, 0),
                  size=(130, 44), align=0),
        ]),
        panel("Best", PANEL_LIGHT, [1, 0.5], [-170, 0], [260, 56], sprite="pill", children=[
            label("Caption", "BEST", font=18, color=DIM, anchor=(0, 0.5), offset=(40, 0), size=(70, 30)),
            label("ScoreText", "0", font=30, color=WHITE, anchor=(0, 0.5), offset=(160, 0),
                  size=(160, 44), align=0),
        ]),
    ])
    main_ui = obj("Main", children=[top_bar])

    # --- home: menu panel, rank panel, modes, play, battles
    # Two columns of thumb-sized buttons (100 reference pixels tall, 24 apart:
    # 9 mm and 2 mm on a phone), x 10..290, y 228..590.
    menu_panel = panel("MenuPanel", [0, 0, 0, 0], [0, 0.5], [150, 37], [280, 362], children=[
        button("Heroes", "HEROES", [0.25, 0.851], [0, 0], [116, 100], BLUE,
               [(M, "chamarheros"), ("Canvas/HeroScreen/Info", "show")], font=22),
        button("Equip", "TEAM", [0.75, 0.851], [0, 0], [116, 100], BLUE, [(M, "chamar_telaequipar")], font=22),
        button("Look", "LOOK", [0.25, 0.508], [0, 0], [116, 100], PURPLE, [("Canvas/Appearance", "show")], font=22),
        button("Rank", "RANK", [0.75, 0.508], [0, 0], [116, 100], PANEL_LIGHT, [(M, "abrirank")], font=22),
        button("Scores", "SCORES", [0.25, 0.166], [0, 0], [116, 100], PANEL_LIGHT, [(M, "chamrran")], font=22),
    ])

    # The rank panel takes the menu column's place (the menu panel goes while it shows).
    row_h, row_top = 35, -112
    rank_rows = []
    for n in range(1, 11):
        y = row_top - (n - 1) * row_h
        comps = [image("row", (0.5, 1), (0, y), (420, 32), PANEL_LIGHT if n % 2 else PANEL)]
        comps += [{"type": "uirank", "lugar": n,
                   "nametx": "Canvas/Home/RankPanel/Row%d/Name" % n,
                   "scoretx": "Canvas/Home/RankPanel/Row%d/Score" % n},
                  {"type": "rankglobal", "lugar": n}]
        # The hero of the row's place: a portrait per hero number, none for 0.
        portraits = [obj("h0", [image(None, (0, 0.5), (70, 0), (26, 26), [0, 0, 0, 0])], active=False)]
        portraits += [obj("h%d" % h, [image("portrait_hero%d" % h, (0, 0.5), (70, 0), (26, 26), HERO_LOOKS[h][0])],
                        active=False) for h in range(1, 8)]
        hero_fig = obj("Hero", [dict({"type": "heroontrole", "tipo": 3, "lugar": n},
                                     **{"h%d" % h: "Canvas/Home/RankPanel/Row%d/Hero/h%d" % (n, h) for h in range(8)})],
                       portraits)
        rank_rows.append(obj("Row%d" % n, comps, [
            label("Place", str(n), font=18, color=GOLD if n <= 3 else DIM, anchor=(0, 0.5),
                  offset=(30, 0), size=(40, 28)),
            hero_fig,
            label("Name", "", font=18, anchor=(0, 0.5), offset=(215, 0), size=(190, 28), align=0),
            label("Score", "", font=18, color=DIM, anchor=(1, 0.5), offset=(-78, 0), size=(136, 28), align=2),
        ]))
    champion = [obj("Champion", [image(None, (0.5, 1), (0, -72), (420, 34), [0, 0, 0, 0]),
                                 {"type": "posicaoRank", "posicao": 1,
                                  "nometx": "Canvas/Home/RankPanel/Champion/Name",
                                  "scoretx": "Canvas/Home/RankPanel/Champion/Score"}], [
        label("Name", "", font=24, color=GOLD, anchor=(0, 0.5), offset=(150, 0), size=(260, 32), align=0),
        label("Score", "", font=20, color=GOLD, anchor=(1, 0.5), offset=(-78, 0), size=(136, 32), align=2),
    ])]
    rank_panel = panel("RankPanel", SOLID, [0, 0.5], [235, 15], [450, 500], active=False, children=[
        label("Title", "GLOBAL RANK", font=28, color=GOLD, anchor=(0.5, 1), offset=(0, -28), size=(400, 36)),
    ] + champion + rank_rows + [
        button("Close", "BACK", [0.5, 0], [0, 32], [180, 44], RED, [(M, "fecharrank")], font=22),
    ])

    modes = obj("Modes", [image("pill", (0.5, 0), (0, 80), (520, 124), INK)], [
        button("Mode0", "SOLO", [0.27, 0.5], [0, 0], [210, 100], PANEL_LIGHT, [(M, "escoolha0")], children=[
            obj("Marker", [image("underline", (0.5, 0), (0, -6), (180, 6), GOLD)], active=False)]),
        button("Mode1", "SQUAD", [0.73, 0.5], [0, 0], [210, 100], PANEL_LIGHT, [(M, "escoolha1")], children=[
            obj("Marker", [image("underline", (0.5, 0), (0, -6), (180, 6), GOLD)], active=False)]),
    ])
    home = obj("Home", children=[
        menu_panel,
        rank_panel,
        modes,
        obj("PlayGlow", [image("glow", (1, 0), (-190, 84), (330, 108), [1, 0.8, 0.3, 0.35])],
            active=False),
        obj("TeamHint", [text("Squad: fill all three team slots", font=18, color=DIM, anchor=(1, 0),
                              offset=(-190, 142), size=(330, 26))], active=False),
        button("Play", "PLAY", [1, 0], [-190, 80], [300, 104], RED, [(M, "playnow")], font=44),
        panel("Battle", PANEL, [1, 0.5], [-150, 65], [260, 290], children=[
            label("Title", "BATTLE", font=24, color=GOLD, anchor=(0.5, 0.91), size=(240, 30)),
            button("Fighters", "VS FIGHTERS", [0.5, 0.69], [0, 0], [230, 100], BLUE, [(M, "chamar1")], font=22),
            button("Zombies", "VS ZOMBIES", [0.5, 0.262], [0, 0], [230, 100], GREEN, [(M, "chamar2")], font=22),
        ]),
    ])

    # --- hero screen (browse, buy, pick): the stats over the menu column, the
    # purchase over the battle panel, the hero in the middle between the arrows.
    stat_names = [("Speed", 0.7), ("Melee", 0.63), ("Fire", 0.56), ("Distance", 0.49),
                  ("Health", 0.42), ("Regeneration", 0.35)]
    stats = column("Stats", LEFT, [
        label("Name", "", font=40, color=GOLD, anchor=(0.5, 0.92), size=(260, 50)),
        label("Class", "", font=22, color=DIM, anchor=(0.5, 0.83), size=(260, 28)),
    ] + [label(n, "", font=18, anchor=(0.5, y), size=(310, 28), align=0) for n, y in stat_names] + [
        button("InfoButton", "INFO", [0.27, 0.13], [0, 0], [104, 100], PANEL_LIGHT, [(M, "chamarinfo")], font=22),
        button("Back", "BACK", [0.73, 0.13], [0, 0], [104, 100], RED, [(M, "chamarmenu")], font=22),
    ])
    hero_screen = obj("HeroScreen", [{"type": "PanelSwitch"}], active=False, children=[
        stats,
        panel("Info", INK, [0.5, 1], [0, -122], [690, 50], extra=[{"type": "Animation", "clips": ["grande1", "grande2"]},
                                                         {"type": "PanelSwitch"}],
              children=[label("Text", "Browse the roster, buy with stars, pick your hero.", font=18,
                              color=DIM, size=(670, 44))]),
        button("Prev", "<", [0.5, 0.5], [-226, 20], [100, 120], PANEL_LIGHT, [(M, "passar12")], font=54),
        button("Next", ">", [0.5, 0.5], [226, 20], [100, 120], PANEL_LIGHT, [(M, "passar1")], font=54),
        column("Owned", RIGHT, [
            label("Caption", "OWNED", font=24, color=GREEN, anchor=(0.5, 0.82), size=(260, 34)),
            button("Choose", "SELECT", [0.5, 0.36], [0, 0], [240, 100], GREEN, [(M, "botaopode")], font=34),
        ]),
        column("Locked", RIGHT, [
            panel("Price", INK, [0.5, 0.8], [0, 0], [220, 48], sprite="pill", children=[
                obj("Icon", [image("star", (0, 0.5), (26, 0), (32, 32), GOLD)]),
                label("PriceText", "0", font=26, color=GOLD, anchor=(0.5, 0.5), offset=(16, 0), size=(150, 40)),
            ]),
            button("Buy", "BUY", [0.5, 0.36], [0, 0], [240, 100], GOLD, [(M, "nopodepode")], font=34,
                   text_color=INK),
        ]),
    ])

    # --- warning: a backdrop over everything; OK brings the hero screen back
    # (the failed purchase closed it and left its camera on).
    # (The backdrop is larger than the reference screen: it covers any window's shape.)
    warning = panel("Warning", [0, 0, 0, 0.6], [0.5, 0.5], [0, 0], [4000, 4000], active=False, sprite="shade",
                    extra=[{"type": "PanelSwitch"}], children=[
        panel("Box", PANEL, [0.5, 0.5], [0, 0], [520, 260], children=[
            label("Title", "NOT ENOUGH STARS", font=34, color=GOLD, anchor=(0.5, 0.78), size=(500, 44)),
            label("Text", "Clear waves and collect stars to buy this hero.", font=20, color=DIM,
                  anchor=(0.5, 0.55), size=(480, 30)),
            button("Ok", "OK", [0.5, 0.2], [0, 0], [180, 58], BLUE,
                   [("Canvas/Warning", "hide"), ("Canvas/HeroScreen", "show"), ("Canvas/HeroScreen/Info", "show")],
                   font=28),
        ]),
    ])

    # --- equipment screen: the three slots over the menu column, the weapon
    # choice over the battle panel, the roster along the bottom, the team on
    # its pads in the middle (its own camera and stage).
    EQ = "Canvas/EquipScreen"
    ax = {0: 97.6, 1: 100.0, 2: 102.4}
    area_figs = []
    for a in range(3):
        figs = [armed_figure("H%d" % n, n, [ax[a], 1.0, 0], "%s/Stage3D/AreaFigures%d" % (EQ, a), a, active=False,
                             lite=True) for n in range(1, 8)]
        comp = dict({"type": "areasuporte", "area": a},
                    **{"suporte%d" % n: "%s/Stage3D/AreaFigures%d/H%d" % (EQ, a, n) for n in range(1, 8)})
        area_figs.append(obj("AreaFigures%d" % a, [comp], figs))
    # The selected slot's hero: its portrait beside the weapon choice.
    box_figs = [obj("H%d" % n, [image("portrait_hero%d" % n, (0, 0.88), (44, 0), (44, 44), HERO_LOOKS[n][0])],
                    active=False) for n in range(1, 8)]
    box_comp = [dict({"type": "controlcaixa", "reload0": EQ + "/Weapons/Box/Reload0",
                      "reload1": EQ + "/Weapons/Box/Reload1"},
                     **{"h%d" % n: "%s/Weapons/Box/H%d" % (EQ, n) for n in range(1, 8)})]
    stage3d = obj("Stage3D", children=[
        camera("EquipCamera", [100, 0.5, -9], [0, 0, 0], fov=50, depth=2, background=(0.07, 0.08, 0.13, 1),
               tag="Untagged"),
        part("Floor", "plane", [24, 1, 12], [0.14, 0.15, 0.2, 1], [100, 1.0, 2]),
        part("Pad0", "cylinder", [1.6, 0.1, 1.6], [0.3, 0.35, 0.5, 1], [ax[0], 1.0, 0]),
        part("Pad1", "cylinder", [1.6, 0.1, 1.6], [0.3, 0.5, 0.35, 1], [ax[1], 1.0, 0]),
        part("Pad2", "cylinder", [1.6, 0.1, 1.6], [0.3, 0.5, 0.35, 1], [ax[2], 1.0, 0]),
    ] + area_figs)
    area_names = {0: "YOU", 1: "SUPPORT 1", 2: "SUPPORT 2"}
    weapon_names = ("MELEE", "PISTOL", "HEAVY")
    slots = []
    # Three thumb-sized slots (100 reference pixels, 24 apart), the weapon each
    # holds written in its lower part.
    for a in range(3):
        y = 0.785 - 0.282 * a
        # The weapon the slot holds, by its choice under "ataque" + slot.
        held = obj("Weapon%d" % a, [dict({"type": "armajogador", "area": a},
                                         **{"arma%d" % (k + 1): "%s/Slots/Weapon%d/%s" % (EQ, a, weapon_names[k])
                                            for k in range(3)})],
                   [obj(weapon_names[k], [text("Weapon: " + weapon_names[k].lower(), font=18, color=DIM,
                                               anchor=(0.5, y - 0.06), size=(240, 26))], active=False)
                    for k in range(3)])
        area = button("Area%d" % a, area_names[a], [0.5, y], [0, 0], [240, 100], PANEL_LIGHT,
                      [(M, "area%d" % a)], font=24, children=[
                          obj("Highlight", [image("underline", (0.5, 0), (0, 3), (220, 6), GOLD)], active=False)])
        area["children"][0]["components"][0].update(anchor=[0.5, 0.68], size=[240, 40])  # the name in the upper part
        slots += [area, held]
    areas_ui = column("Slots", LEFT, [
        label("Title", "TEAM", font=34, color=GOLD, anchor=(0.5, 0.955), size=(260, 40)),
    ] + slots)
    # A hero of the roster: its portrait over its name, on its colour.
    def roster_slot(n):
        slot = button("Slot%d" % n, HERO_NAMES[n], [0.5, 0.42], [(n - 4) * 174, 0], [150, 100],
                      HERO_LOOKS[n][0], [(M, "slothero%d" % n)], font=16, text_color=ink_on(HERO_LOOKS[n][0]),
                      children=[
                          obj("Portrait", [image("portrait_hero%d" % n, (0.5, 1), (0, -30), (52, 52),
                                                 HERO_LOOKS[n][0])]),
                          obj("Available", [image("tick", (1, 1), (-10, -10), (18, 18), GREEN)],
                              active=False)])
        slot["children"][0]["components"][0].update(anchor=[0.5, 0], offset=[0, 13], size=[150, 22])
        return slot

    roster = panel("Roster", SOLID, BOTTOM["anchor"], BOTTOM["offset"], BOTTOM["size"], children=[
        label("Title", "CHOOSE A HERO FOR THE SELECTED SLOT", font=18, color=DIM, anchor=(0.5, 1),
              offset=(0, -16), size=(720, 26)),
    ] + [roster_slot(n) for n in range(1, 8)])
    weapons = column("Weapons", RIGHT, [
        obj("Box", box_comp, [sound("Reload0", "reload0", "reload"), sound("Reload1", "reload1", "reload")] + box_figs),
        label("Title", "WEAPON", font=20, color=DIM, anchor=(0.5, 0.92), size=(150, 28)),
        # Two by two, a thumb's size: the three weapons and the way back.
        button("Weapon0", "MELEE", [0.25, 0.645], [0, 0], [116, 100], PANEL_LIGHT,
               [(EQ + "/Weapons/Box", "ataque0")], font=20),
        button("Weapon1", "PISTOL", [0.75, 0.645], [0, 0], [116, 100], PANEL_LIGHT,
               [(EQ + "/Weapons/Box", "ataque1")], font=20),
        button("Weapon2", "HEAVY", [0.25, 0.245], [0, 0], [116, 100], PANEL_LIGHT,
               [(EQ + "/Weapons/Box", "ataque2")], font=20),
        button("Done", "DONE", [0.75, 0.245], [0, 0], [116, 100], RED, [(M, "sair"), (EQ, "hide")], font=22),
    ])
    equip = obj("EquipScreen", [{"type": "PanelSwitch"}], active=False, children=[
        stage3d,
        areas_ui,
        roster,
        weapons,
        # Why PLAY opened this screen in squad mode.
        panel("Why", INK, [0.5, 1], [0, -130], [640, 48], active=False, sprite="pill", children=[
            label("Text", "Squad: pick a hero for each of the three slots, then PLAY", font=22, color=GOLD,
                  size=(620, 40))]),
    ])

    # --- appearance chooser (its own camera and figure): the look over the menu
    # column, its battle starts over the battle panel.
    AP = "Canvas/Appearance"
    chooser_fig = obj("Figure", [dict({"type": "MUDARPLAYER2"}, **appearance_fields(AP + "/Figure"))],
                      template="menu_avatar", position=[-100, 0, 0], rotation=[0, 200, 0])
    appearance = obj("Appearance", [{"type": "PanelSwitch"}], active=False, children=[
        camera("ChooserCamera", [-100, 1.3, -4], [4, 0, 0], fov=45, depth=2,
               background=(0.1, 0.08, 0.14, 1), tag="Untagged"),
        part("Pad", "cylinder", [1.8, 0.1, 1.8], [0.35, 0.25, 0.45, 1], [-100, 0, 0]),
        chooser_fig,
        column("Choices", LEFT, [
            label("Title", "LOOK", font=34, color=GOLD, anchor=(0.5, 0.93), size=(260, 44)),
            button("Outfit", "OUTFIT", [0.5, 0.74], [0, 0], [240, 100], PURPLE, [(AP + "/Figure", "vai1")], font=26),
            button("Mask", "MASK", [0.5, 0.46], [0, 0], [240, 100], PURPLE, [(AP + "/Figure", "vai2")], font=26),
            button("Close", "BACK", [0.5, 0.13], [0, 0], [180, 100], RED, [(AP, "hide")], font=24),
        ]),
        column("Battles", RIGHT, [
            label("Title", "BATTLE", font=24, color=GOLD, anchor=(0.5, 0.91), size=(240, 30)),
            button("Fighters", "VS FIGHTERS", [0.5, 0.66], [0, 0], [230, 100], BLUE,
                   [(AP + "/Figure", "chamar1")], font=22),
            button("Zombies", "VS ZOMBIES", [0.5, 0.26], [0, 0], [230, 100], GREEN,
                   [(AP + "/Figure", "chamar2")], font=22),
        ]),
    ])

    canvas = obj("Canvas", children=[main_ui, home, hero_screen, equip, appearance, warning])

    return scene(
        "The main menu: progress, hero roster, game mode, team (equipment) screen, rank panel, look chooser, battle starts.",
        [
            camera("Main Camera", [-0.4, 1.7, -6.5], [6, 0, 0], fov=50),
            camera("Hero Camera", [0.6, 1.25, -4.9], [2, 0, 0], fov=42, active=False),
            stage, figures, avatar, rank_figure, manager, music, canvas,
        ])


# ----------------------------------------------------------------- main

def build():
    files = {"templates/menu_avatar.json": avatar_template()}
    for n in range(1, 8):
        for lite in (False, True):
            files["templates/%s.json" % hero_template_name(n, lite)] = hero_template(n, lite)
    files["scenes/intro.json"] = intro_scene()
    files["scenes/nome.json"] = name_scene()
    files["scenes/loadmenu.json"] = loading_scene("loadmenu", "menu", 2.0, ads=True)
    files["scenes/loadmenu2.json"] = loading_scene("loadmenu2", "menu", 1.5, ads=False)
    files["scenes/loadgame0.json"] = loading_scene("loadgame0", "wave0", 3.0, ads=True)
    files["scenes/loadgame1.json"] = loading_scene("loadgame1", "wave1", 3.0, ads=True, team=True)
    files["scenes/menu.json"] = menu_scene()
    return files


if __name__ == "__main__":
    scenelib.main(__file__, build)
