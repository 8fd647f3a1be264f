"""Shared builders for the scene generators: one object of a scene file."""


def obj(name, components=None, children=None, active=None, position=None,
        rotation=None, scale=None, tag=None, template=None, comment=None):
    o = {"name": name}
    if comment:
        o["comment"] = comment
    if template:
        o["template"] = template
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = position
    if rotation is not None:
        o["rotation"] = rotation
    if scale is not None:
        o["scale"] = scale
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o
