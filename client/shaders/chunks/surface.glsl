// The lit path of every solid surface, one function for the meshes, the
// figures and the far ground: the sun (shadowed where the view has the map),
// the sky's light (9 spherical-harmonic coefficients of diffuse light; its
// blurred levels for reflections on IBL_SPECULAR, else its diffuse light),
// fog towards the sky's colour, then exposure, a filmic curve and the display's curve.
// Tier defines: SHADOW_GRID (taps each way), IBL_SPECULAR, FOG_FROM_SKY,
// SHADOW_SPARSE (the grid's diagonal only), SH_LINEAR (the first 4 coefficients
// only), DISPLAY_DITHER.
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;     // linear, on a surface facing the sun
uniform vec3 uSH[9];        // the sky's diffuse light without its sun
uniform vec3 uFogColor;     // linear: the horizon's average
uniform float uFogDensity;
uniform float uFogStart;
uniform float uExposure;
uniform float uReflect;     // 1 under an image sky, 0 in a studio
uniform sampler2D uSkyMap;  // equirectangular; level 0 sharp, 1..4 blurred by roughness
#ifdef LOOK_SHADOW
uniform highp sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;  // 1 / size, and a texel's size in metres
#endif
#ifndef SHADOW_GRID
#define SHADOW_GRID 2
#endif

// The display's curve as a gamma of 2 (a square and a square root: a software GL
// pays for every pow), within a few steps of sRGB's.
vec3 linearColour(vec3 c) { return c * c; }

// Polynomial fits for the equirectangular lookup (within a tenth of a texel of
// the sky's picture; a software GL's own atan and acos cost several times more).
float fastAcos(float x) {
    float a = abs(x);
    float r = sqrt(1.0 - a) * (1.5707288 + a * (-0.2121144 + a * (0.0742610 - 0.0187293 * a)));
    return x < 0.0 ? 3.14159265 - r : r;
}
float fastAtan2(float y, float x) {
    float ax = abs(x), ay = abs(y);
    float a = min(ax, ay) / max(max(ax, ay), 1e-8);
    float s = a * a;
    float r = ((-0.0464964749 * s + 0.15931422) * s - 0.327622764) * s * a + a;
    r = ay > ax ? 1.57079637 - r : r;
    r = x < 0.0 ? 3.14159265 - r : r;
    return y < 0.0 ? -r : r;
}
vec2 skyUv(vec3 d) {
    return vec2(fastAtan2(d.x, -d.z) * 0.15915494 + 0.5, fastAcos(clamp(d.y, -1.0, 1.0)) * 0.31830989);
}

vec3 skyDiffuse(vec3 n) {
    vec3 c = uSH[0] + uSH[1] * n.y + uSH[2] * n.z + uSH[3] * n.x;
#ifndef SH_LINEAR
    c += uSH[4] * (n.x * n.y) + uSH[5] * (n.y * n.z) + uSH[6] * (3.0 * n.z * n.z - 1.0) + uSH[7] * (n.x * n.z) +
         uSH[8] * (n.x * n.x - n.y * n.y);
#endif
    return max(c, vec3(0.0));
}

vec3 fogColour(vec3 dir) {
#ifdef FOG_FROM_SKY
    vec3 c = textureLod(uSkyMap, skyUv(normalize(vec3(dir.x, 0.05 + max(dir.y, 0.0) * 0.5, dir.z))), 3.0).rgb;
    return mix(uFogColor, c, uReflect);
#else
    return uFogColor;
#endif
}

// Exposure, a filmic curve (a common fit of film's), the display's curve, and
// (DISPLAY_DITHER) a dither of under one step so that smooth gradients do not band.
vec3 dithered(vec3 s) {
#ifdef DISPLAY_DITHER
    float dither = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    s += (dither - 0.5) / 255.0;
#endif
    return s;
}
vec3 displayColour(vec3 c) {
    c *= uExposure;
    c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    return dithered(sqrt(c));
}

// lightPos: the point in the sun's clip space, pushed along its normal first
// where it may be in the map itself (as mesh.vert.glsl does).
float sunShadow(vec4 lightPos) {
#ifdef LOOK_SHADOW
    vec3 l = lightPos.xyz / lightPos.w * 0.5 + 0.5;
    float z = l.z - 0.0004;
    float s = 0.0;
    const float half_ = float(SHADOW_GRID - 1) * 0.5;
#ifdef SHADOW_SPARSE
    // The grid's diagonal only: a ramp as wide for a grid's share of the taps
    // (a software GL pays for every comparison, four texels each).
    for (int i = 0; i < SHADOW_GRID; ++i)
        s += texture(uShadowMap, vec3(l.xy + (float(i) - half_) * uShadowTexel.x, z));
    s *= 1.0 / float(SHADOW_GRID);
#else
    // Each tap is a bilinear comparison: together a smooth ramp SHADOW_GRID + 1 texels wide.
    for (int i = 0; i < SHADOW_GRID; ++i)
        for (int j = 0; j < SHADOW_GRID; ++j)
            s += texture(uShadowMap, vec3(l.xy + (vec2(float(i), float(j)) - half_) * uShadowTexel.x, z));
    s *= 1.0 / float(SHADOW_GRID * SHADOW_GRID);
#endif
    vec2 e = abs(l.xy - 0.5) * 2.0;
    // It fades out towards the map's edge and past its depth.
    return mix(s, 1.0, min(1.0, smoothstep(0.8, 1.0, max(e.x, e.y)) + step(1.0, l.z)));
#else
    return 1.0;
#endif
}

// albedo linear (linearColour of an sRGB colour); n unit; the result is the
// pixel's display colour.
vec3 shadeSurface(vec3 albedo, vec3 n, float roughness, vec3 worldPos, vec4 lightPos) {
    vec3 toEye = uCamPos - worldPos;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 1e-4);
    float nl = dot(n, uSunDir);
    float sun = max(nl, 0.0) * sunShadow(lightPos);
    float nv = max(dot(n, v), 1e-3);
#ifdef IBL_SPECULAR
    // Reflections: a fitted split-sum (the sky's blurred level for the roughness
    // times an analytic BRDF) for dielectrics.
    vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022), c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 t = roughness * c0 + c1;
    float a004 = min(t.x * t.x, exp2(-9.28 * nv)) * t.x + t.y;
    vec2 ab = vec2(-1.04, 1.04) * a004 + t.zw;
    float fresnel = 0.04 * ab.x + ab.y;
    vec3 r = reflect(-v, n);
    vec3 env = mix(skyDiffuse(r), textureLod(uSkyMap, skyUv(r), 1.0 + roughness * 3.0).rgb, uReflect);
#else
    // The same in little: Schlick's rise at grazing angles, less on rough
    // surfaces, reflecting the sky's average light.
    float g = 1.0 - nv, g2 = g * g;
    float fresnel = 0.04 + 0.96 * g2 * g2 * g * (1.0 - roughness) * (1.0 - roughness);
    vec3 env = uSH[0];
#endif
    // The sun's highlight: normalised Blinn-Phong of the same roughness.
    vec3 h = normalize(v + uSunDir);
    float power = clamp(2.0 / max(roughness * roughness * roughness * roughness, 1e-3) - 2.0, 2.0, 512.0);
    float highlight = pow(max(dot(n, h), 0.0), power) * (power + 8.0) * 0.0398 * 0.04;
    vec3 lit = albedo * (skyDiffuse(n) + uSunColor * sun) * (1.0 - fresnel) + env * fresnel + uSunColor * (highlight * sun);
    float d = max(0.0, dist - uFogStart) * uFogDensity;
    lit = mix(lit, fogColour(-v), 1.0 - exp(-d * d));
    return displayColour(lit);
}
