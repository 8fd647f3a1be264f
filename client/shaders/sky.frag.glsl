in vec2 vNdc;
uniform vec3 uForward;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec2 uTan;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSkySun;
uniform vec3 uSkySunColor;
uniform float uSkySunDisc;
// The ground beyond the map's own, lit as the map's flat ground is and fogged
// alike (SKY_FAR_GROUND: the program for the part of the view below the horizon).
uniform vec3 uSkyEye;
uniform float uGroundY;
uniform vec3 uGroundLit;
uniform vec3 uSkyFog;
uniform float uSkyFogDensity;
uniform float uSkyFogStart;
layout(location = 0) out vec4 fragColor;
#include "ground_noise.glsl"
void main() {
    vec3 dir = normalize(uForward + vNdc.x * uTan.x * uRight + vNdc.y * uTan.y * uUp);
    // Above the horizon the sky, below it the far ground fading into the haze.
    vec3 c = dir.y >= 0.0 ? mix(uHorizon, uZenith, pow(dir.y, 0.55)) : mix(uHorizon, uGround, min(1.0, -dir.y * 6.0));
#ifdef SKY_FAR_GROUND
    if (dir.y < -0.0005 && uSkyEye.y > uGroundY) {
        float t = (uGroundY - uSkyEye.y) / dir.y;
        vec3 p = uSkyEye + dir * t;
        float d = max(0.0, t - uSkyFogStart) * uSkyFogDensity;
        c = mix(groundTexture(uGroundLit, p.xz), uSkyFog, 1.0 - exp(-d * d));
    }
#endif
    float s = max(dot(dir, uSkySun), 0.0);
    float glow = pow(s, 10.0) * 0.35 + pow(s, 80.0) * 0.4;
    if (dir.y > -0.02) c += uSkySunColor * (glow + uSkySunDisc * smoothstep(0.9994, 0.9997, s) * 2.0);
    fragColor = vec4(c, 1.0);
}
