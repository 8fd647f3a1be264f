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
uniform highp sampler2DShadow uShadowMap;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform vec4 uTint;  // the material's base colour factor
layout(location = 0) out vec4 fragColor;
#include "lighting.glsl"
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
// Lit as the scene's meshes are (lighting.glsl, the same uniforms); LOOK_SHADOW
// for the view that samples the sun's shadow map, LOOK_GROUND for the terrain
// and paths (one map, the light from the vertices, no highlight).
void main() {
    vec3 base = texture(uBaseMap, vUv).rgb * uTint.rgb;
    float lightness = 1.0;
#ifdef LOOK_SHADOW
    vec3 l = vLight.xyz / vLight.w * 0.5 + 0.5;
    vec2 e = abs(l.xy - 0.5) * 2.0;
    float bias = 0.0012 + 0.002 * (1.0 - abs(dot(normalize(vNormal), uSunDir)));
    float shade = texture(uShadowMap, vec3(l.xy, l.z - bias));
    lightness = mix(0.3 + 0.7 * shade, 1.0, min(1.0, smoothstep(0.8, 1.0, max(e.x, e.y)) + step(1.0, l.z)));
#endif
#ifdef LOOK_GROUND
    vec3 lit = base * (vAmbient + uSunColor * (vDiffuse * lightness));
#else
    float rough = texture(uRoughMap, vUv).g;
    vec3 n = mappedNormal(normalize(vNormal), vWorld, vUv);
    vec3 lit = base * (hemisphereAmbient(uGroundAmbient, uSkyAmbient, n) + uSunColor * (diffuse(n, uSunDir) * lightness));
    lit += uSunColor * (specular(n, normalize(uCamPos - vWorld), uSunDir) * lightness * 2.0 * (1.0 - rough));
#endif
    fragColor = vec4(mix(lit, uFogColor, vFog), 1.0);
}
