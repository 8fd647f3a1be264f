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
uniform vec3 uSunDir;
uniform vec2 uShadowTexel;
uniform float uFogDensity;
uniform float uFogStart;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
out vec2 vUv;
out float vFog;
#ifdef LOOK_GROUND
uniform vec3 uSH[9];
out vec3 vAmbient;
out float vDiffuse;
#endif
#include "transform.glsl"
void main() {
    mat4 m = instanceMatrix();
    vec4 w = m * vec4(aPos, 1.0);
    vNormal = worldNormal(m, aNormal);
    vWorld = w.xyz;
    vUv = aUv;
    vec3 n = normalize(vNormal);
    // Pushed along the normal by about a shadow texel, as mesh.vert.glsl does: no acne.
    vLight = uLight * vec4(w.xyz + n * (uShadowTexel.y * (0.5 + 1.5 * (1.0 - abs(dot(n, uSunDir))))), 1.0);
    float d = max(0.0, length(w.xyz - uCamPos) - uFogStart) * uFogDensity;
    vFog = 1.0 - exp(-d * d);
#ifdef LOOK_GROUND
    // The sky's diffuse light (its first four coefficients: the ground faces up).
    vAmbient = max(uSH[0] + uSH[1] * n.y + uSH[2] * n.z + uSH[3] * n.x, vec3(0.0));
    vDiffuse = max(dot(n, uSunDir), 0.0);
#endif
    gl_Position = uViewProj * w;
}
