// The scenery into the sun's depth map.
layout(location = 0) in vec3 aPos;
#include "instance.glsl"
uniform mat4 uLight;
void main() {
    gl_Position = uLight * (instanceMatrix() * vec4(aPos, 1.0));
}
