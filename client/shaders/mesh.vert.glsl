// The scene's meshes, instanced by shape.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
#include "instance.glsl"
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iParams;
uniform mat4 uViewProj;
uniform mat4 uLight;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
// Constant over an instance.
flat out vec4 vColor;
flat out float vEmissive;
flat out float vGround;
#include "transform.glsl"
void main() {
    mat4 m = instanceMatrix();
    vec4 w = m * vec4(aPos, 1.0);
    vNormal = worldNormal(m, aNormal);
    vWorld = w.xyz;
    vColor = iColor;
    vEmissive = iParams.x;
    vGround = iParams.y;
    vLight = uLight * w;
    gl_Position = uViewProj * w;
}
