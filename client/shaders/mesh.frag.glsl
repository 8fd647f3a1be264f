in vec3 vWorld;
in vec3 vNormal;
in vec4 vLight;
flat in vec4 vColor;
flat in float vEmissive;
flat in float vGround;
uniform highp sampler2DShadow uShadowMap;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uFogStart;
layout(location = 0) out vec4 fragColor;
#include "ground_noise.glsl"
#include "lighting.glsl"
// One program per kind of surface (a software GL runs both sides of every
// branch, so each kind pays only for its own work): LOOK_GROUND the textured
// ground, LOOK_GLOW things in their own colour, else lit solids; LOOK_SHADOW
// for the view that samples the sun's shadow map.
void main() {
    vec3 base = vColor.rgb;
    float d = max(0.0, length(vWorld - uCamPos) - uFogStart) * uFogDensity;
    float fog = 1.0 - exp(-d * d);
#ifdef LOOK_GLOW
    fragColor = vec4(mix(base, uFogColor, fog * 0.4), vColor.a);
#else
    vec3 n = normalize(vNormal);
#ifdef LOOK_GROUND
    base = groundTexture(base, vWorld.xz);
#else
    // A faint two-metre checker on upward faces: movement over them shows.
    vec2 c = floor(vWorld.xz * 0.5);
    base *= 1.0 - step(0.9, n.y) * 0.05 * (1.0 - mod(c.x + c.y, 2.0));
#endif
    float lightness = 1.0;
#ifdef LOOK_SHADOW
    vec3 l = vLight.xyz / vLight.w * 0.5 + 0.5;
    vec2 e = abs(l.xy - 0.5) * 2.0;
    float edge = max(e.x, e.y);
    float bias = 0.0012 + 0.002 * (1.0 - abs(dot(n, uSunDir)));
    float shade = texture(uShadowMap, vec3(l.xy, l.z - bias));
    // Shade keeps some of the sun (the sky lights it too); it fades out towards the map's edge.
    lightness = mix(0.3 + 0.7 * shade, 1.0, min(1.0, smoothstep(0.8, 1.0, edge) + step(1.0, l.z)));
#endif
    float diff = diffuse(n, uSunDir) * lightness;
    vec3 ambient = hemisphereAmbient(uGroundAmbient, uSkyAmbient, n);
    vec3 lit = base * (ambient + uSunColor * diff);
#ifndef LOOK_GROUND
    vec3 v = normalize(uCamPos - vWorld);
    lit += uSunColor * (specular(n, v, uSunDir) * lightness);
    lit = mix(lit, base, vEmissive);
#endif
    fragColor = vec4(mix(lit, uFogColor, fog * (1.0 - 0.6 * vEmissive)), vColor.a);
#endif
}
