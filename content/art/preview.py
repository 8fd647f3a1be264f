# Renders frames of a figure's clips to PNGs (Cycles on the CPU), to look at
# what content/art/figures.py made without the game:
#   blender -b --factory-startup --python content/art/preview.py -- FIGURE.glb OUT_PREFIX CLIP:FRAME:front|side ...
import math
import sys

import numpy

numpy.bool = bool  # Blender 3.4's glTF importer still names it; Debian's numpy dropped it

import bpy

argv = sys.argv[sys.argv.index("--") + 1:]
glb, out = argv[0], argv[1]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=glb)
rig = [o for o in bpy.data.objects if o.type == "ARMATURE"][0]
for o in bpy.data.objects:
    o.hide_render = o.name.endswith("_far")  # the far copies: drawn instead of the near meshes, not with them
scene = bpy.context.scene
scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.use_denoising = False
scene.cycles.samples = 16
scene.render.resolution_x, scene.render.resolution_y = 320, 400
cam = bpy.data.objects.new("cam", bpy.data.cameras.new("cam"))
scene.collection.objects.link(cam)
scene.camera = cam
bpy.ops.mesh.primitive_plane_add(size=6)
sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", "SUN"))
scene.collection.objects.link(sun)
sun.rotation_euler = (0.6, 0.3, 0.4)
sun.data.energy = 3
world = bpy.data.worlds.new("world")
scene.world = world
world.use_nodes = True
world.node_tree.nodes["Background"].inputs[1].default_value = 0.6
for shot in argv[2:]:
    clip, frame, view = shot.split(":")
    for track in rig.animation_data.nla_tracks:
        track.mute = True
    rig.animation_data.action = [a for a in bpy.data.actions if a.name.rsplit("_", 1)[0] == clip][0]
    scene.frame_set(int(frame))
    if view == "front":
        cam.location, cam.rotation_euler = (0.6, -3.6, 1.1), (math.radians(88), 0, math.radians(9))
    else:
        cam.location, cam.rotation_euler = (3.6, -0.4, 1.1), (math.radians(88), 0, math.radians(84))
    scene.render.filepath = "%s_%s_%s_%s.png" % (out, clip, frame, view)
    bpy.ops.render.render(write_still=True)
