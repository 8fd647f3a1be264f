// The ground's texture, shared by the meshes and the far ground of the sky.
// Value noise on a cheap hash (no sin: a software GL pays for every op).
float hash2(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float noise2(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash2(i), hash2(i + vec2(1.0, 0.0)), f.x), mix(hash2(i + vec2(0.0, 1.0)), hash2(i + vec2(1.0, 1.0)), f.x), f.y);
}
vec3 groundTexture(vec3 base, vec2 xz) {
    // Grass and earth: broad patches, finer mottling, dry spots.
    float broad = noise2(xz * 0.23);
    float fine = noise2(xz * 1.7);
    base *= 0.84 + 0.24 * broad + 0.12 * (fine - 0.5);
    return mix(base, base * vec3(1.22, 1.06, 0.78), smoothstep(0.6, 0.85, broad) * 0.6);
}
