in vec3 vWorld;
in vec3 vNormal;
in vec4 vLight;
flat in vec4 vColor;
flat in float vEmissive;
flat in float vGround;
layout(location = 0) out vec4 fragColor;
#include "ground_noise.glsl"
#include "surface.glsl"
// One program per kind of surface (a software GL runs both sides of every
// branch, so each kind pays only for its own work): LOOK_GROUND the textured
// ground, LOOK_GLOW things in their own colour, else lit solids; LOOK_SHADOW
// for the view that samples the sun's shadow map.
void main() {
    vec3 base = vColor.rgb;
#ifdef LOOK_GLOW
    // Glowing things keep their own (display) colour, fogged a little.
    float d = max(0.0, length(vWorld - uCamPos) - uFogStart) * uFogDensity;
    vec3 fogged = displayColour(fogColour(normalize(vWorld - uCamPos)));
    fragColor = vec4(mix(base, fogged, (1.0 - exp(-d * d)) * 0.4), vColor.a);
#else
    vec3 n = normalize(vNormal);
#ifdef LOOK_GROUND
    base = groundTexture(base, vWorld.xz);
    vec3 c = shadeSurface(linearColour(base), n, 0.9, vWorld, vLight);
#else
    // A faint two-metre checker on upward faces: movement over them shows.
    vec2 k = floor(vWorld.xz * 0.5);
    base *= 1.0 - step(0.9, n.y) * 0.05 * (1.0 - mod(k.x + k.y, 2.0));
    vec3 c = shadeSurface(linearColour(base), n, 0.6, vWorld, vLight);
    // Half-glowing things: part their own colour.
    c = mix(c, base, vEmissive * 0.8);
#endif
    fragColor = vec4(c, vColor.a);
#endif
}
