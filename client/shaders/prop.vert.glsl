// The maps' static models (client/world_models.h), instanced by mesh. Fog is
// worked out per vertex, and for the ground the light too (it is smooth there
// and the ground fills most of the screen: a software GL pays per pixel).
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
#include "instance.glsl"
layout(location = 6) in vec2 aUv;
uniform mat4 uViewProj;
uniform mat4 uLight;
uniform vec3 uCamPos;
uniform float uFogDensity;
uniform float uFogStart;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
out vec2 vUv;
out float vFog;
#ifdef LOOK_GROUND
uniform vec3 uSunDir;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
out vec3 vAmbient;
out float vDiffuse;
#include "lighting.glsl"
#endif
#include "transform.glsl"
void main() {
    mat4 m = instanceMatrix();
    vec4 w = m * vec4(aPos, 1.0);
    vNormal = worldNormal(m, aNormal);
    vWorld = w.xyz;
    vUv = aUv;
    vLight = uLight * w;
    float d = max(0.0, length(w.xyz - uCamPos) - uFogStart) * uFogDensity;
    vFog = 1.0 - exp(-d * d);
#ifdef LOOK_GROUND
    vec3 n = normalize(vNormal);
    vAmbient = hemisphereAmbient(uGroundAmbient, uSkyAmbient, n);
    vDiffuse = diffuse(n, uSunDir);
#endif
    gl_Position = uViewProj * w;
}
