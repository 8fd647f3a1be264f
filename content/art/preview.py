import numpy
numpy.bool = bool
import bpy, sys, math
argv = sys.argv[sys.argv.index("--")+1:]
glb, out = argv[0], argv[1]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=glb)
rig = [o for o in bpy.data.objects if o.type == "ARMATURE"][0]
print("actions", [a.name for a in bpy.data.actions])
scene = bpy.context.scene
scene.render.engine = "CYCLES"; scene.cycles.samples = 8; scene.cycles.device = "CPU"; scene.cycles.use_denoising = False; scene.cycles.samples = 16
scene.render.resolution_x = 320; scene.render.resolution_y = 400
cam = bpy.data.objects.new("cam", bpy.data.cameras.new("cam")); scene.collection.objects.link(cam); scene.camera = cam
bpy.ops.mesh.primitive_plane_add(size=6)
sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", "SUN")); scene.collection.objects.link(sun); sun.rotation_euler = (0.6, 0.3, 0.4)
sun.data.energy = 3
w = bpy.data.worlds.new("w"); scene.world = w; w.use_nodes=True; w.node_tree.nodes["Background"].inputs[1].default_value = 0.6
for spec in argv[2:]:
    clip, frame, view = spec.split(":")
    if rig.animation_data:
        for t in rig.animation_data.nla_tracks: t.mute = True
        act = [a for a in bpy.data.actions if a.name.startswith(clip)][0]
        rig.animation_data.action = act
    scene.frame_set(int(frame))
    if view == "front": cam.location = (0.6, -3.6, 1.1); cam.rotation_euler = (math.radians(88), 0, math.radians(9))
    else: cam.location = (3.6, -0.4, 1.1); cam.rotation_euler = (math.radians(88), 0, math.radians(84))
    scene.render.filepath = "%s_%s_%s_%s.png" % (out, clip, frame, view)
    bpy.ops.render.render(write_still=True)
