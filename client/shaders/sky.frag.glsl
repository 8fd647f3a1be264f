in vec2 vNdc;
uniform vec3 uForward;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec2 uTan;
// A studio's gradient (display colours) where there is no image sky.
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSkySun;
uniform vec3 uSkySunColor;
uniform float uSkySunDisc;
// The ground beyond the map's own, lit as the map's flat ground is and fogged
// alike (SKY_FAR_GROUND: the program for the part of the view below the horizon).
uniform float uGroundY;
uniform vec3 uGroundColour;
layout(location = 0) out vec4 fragColor;
#include "ground_noise.glsl"
#ifndef DISPLAY_DITHER
#define DISPLAY_DITHER 1  // the sky's gradients band without it, on every tier
#endif
#include "surface.glsl"
void main() {
    vec3 dir = normalize(uForward + vNdc.x * uTan.x * uRight + vNdc.y * uTan.y * uUp);
#ifdef SKY_FAR_GROUND
    if (dir.y < -0.0005 && uCamPos.y > uGroundY) {
        vec3 p = uCamPos + dir * ((uGroundY - uCamPos.y) / dir.y);
        fragColor = vec4(shadeSurface(linearColour(groundTexture(uGroundColour, p.xz)), vec3(0.0, 1.0, 0.0), 0.9, p, vec4(0.0)), 1.0);
        return;
    }
#ifdef SKY_BAKED
    // The few rows over the horizon this program draws: the horizon's colour,
    // which the baked picture is there (a software GL would pay for the
    // picture's lookup, or the studio's gradient, on every pixel of the band).
    fragColor = vec4(uHorizon, 1.0);
    return;
#endif
#endif
    vec3 c;
    if (uReflect > 0.5) {
        // The image, its ground below the horizon hazed into the fog.
        // The image, hazed into the fog's colour towards the horizon, where the far ground meets it.
#ifdef SKY_BAKED
        // The picture already hazed and in display colours (render_sky.cpp's bakedSky).
        fragColor = vec4(dithered(textureLod(uSkyMap, skyUv(dir), 0.0).rgb), 1.0);
        return;
#else
        c = mix(fogColour(dir), textureLod(uSkyMap, skyUv(dir), 0.0).rgb, smoothstep(0.0, 0.2, dir.y));
#endif
    } else {
        vec3 g = dir.y >= 0.0 ? mix(uHorizon, uZenith, pow(dir.y, 0.55)) : mix(uHorizon, uGround, min(1.0, -dir.y * 6.0));
        float s = max(dot(dir, uSkySun), 0.0);
        float glow = pow(s, 10.0) * 0.35 + pow(s, 80.0) * 0.4;
        if (dir.y > -0.02) g += uSkySunColor * (glow + uSkySunDisc * smoothstep(0.9994, 0.9997, s) * 2.0);
        fragColor = vec4(g, 1.0);  // a studio's colours are meant as shown
        return;
    }
    fragColor = vec4(displayColour(c), 1.0);
}
