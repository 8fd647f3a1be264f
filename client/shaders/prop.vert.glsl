// The maps' static models (client/world_models.h), instanced by mesh.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
#include "instance.glsl"
layout(location = 6) in vec2 aUv;
uniform mat4 uViewProj;
uniform mat4 uLight;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
out vec2 vUv;
#include "transform.glsl"
void main() {
    mat4 m = instanceMatrix();
    vec4 w = m * vec4(aPos, 1.0);
    vNormal = worldNormal(m, aNormal);
    vWorld = w.xyz;
    vUv = aUv;
    vLight = uLight * w;
    gl_Position = uViewProj * w;
}
