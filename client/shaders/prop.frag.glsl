in vec3 vWorld;
in vec3 vNormal;
in vec4 vLight;
in vec2 vUv;
in float vFog;
#ifdef LOOK_GROUND
in vec3 vAmbient;
in float vDiffuse;
#endif
uniform sampler2D uBaseMap;
uniform sampler2D uNormalMap;
uniform sampler2D uRoughMap;
uniform vec4 uTint;  // the material's base colour factor (linear)
layout(location = 0) out vec4 fragColor;
#include "surface.glsl"
// The files carry no tangents: the normal map's frame comes from how the
// position and the UVs change across the screen.
vec3 mappedNormal(vec3 n, vec3 p, vec2 uv) {
    vec3 dp1 = dFdx(p), dp2 = dFdy(p);
    vec2 du1 = dFdx(uv), du2 = dFdy(uv);
    vec3 q2 = cross(dp2, n), q1 = cross(n, dp1);
    vec3 t = q2 * du1.x + q1 * du2.x;
    vec3 b = q2 * du1.y + q1 * du2.y;
    float k = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-20));
    vec3 m = texture(uNormalMap, uv).xyz * 2.0 - 1.0;
    return normalize(mat3(t * k, b * k, n) * m);
}
// Lit by the same path as the scene's meshes (surface.glsl); LOOK_SHADOW for the
// view that samples the sun's shadow map, LOOK_GROUND for the terrain and paths
// (one map, the light from the vertices, no highlight); SURFACE_MAPS for the
// normal and roughness maps.
void main() {
    vec3 albedo = linearColour(texture(uBaseMap, vUv).rgb) * uTint.rgb;
#ifdef LOOK_GROUND
    vec3 lit = albedo * (vAmbient + uSunColor * (vDiffuse * sunShadow(vLight)));
    lit = mix(lit, fogColour(normalize(vWorld - uCamPos)), vFog);
    fragColor = vec4(displayColour(lit), 1.0);
#else
#ifdef SURFACE_MAPS
    float rough = texture(uRoughMap, vUv).g;
    vec3 n = mappedNormal(normalize(vNormal), vWorld, vUv);
#else
    float rough = 0.8;
    vec3 n = normalize(vNormal);
#endif
    fragColor = vec4(shadeSurface(albedo, n, rough, vWorld, vLight), 1.0);
#endif
}
