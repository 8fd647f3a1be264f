// A hero's figure, one part at a time, for its portrait.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
uniform mat4 uModel;
out vec3 vWorld;
out vec3 vNormal;
#include "transform.glsl"
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vNormal = worldNormal(uModel, aNormal);
    vWorld = w.xyz;
    gl_Position = uViewProj * w;
}
