// Lit as a studio portrait: a key light from the front left and above, the
// sky's and the ground's ambient, a cool rim that keeps the outline on a dark card.
in vec3 vWorld;
in vec3 vNormal;
uniform vec3 uColor;
uniform float uGlow;
uniform vec3 uEye;
layout(location = 0) out vec4 fragColor;
#include "lighting.glsl"
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uEye - vWorld);
    if (dot(n, v) < 0.0) n = -n;
    const vec3 key = vec3(-0.42, 0.62, 0.66);
    float diff = diffuse(n, key);
    vec3 ambient = hemisphereAmbient(vec3(0.34, 0.32, 0.30), vec3(0.58, 0.62, 0.70), n);
    float shine = specular(n, v, key);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.3;
    vec3 lit = uColor * (ambient + vec3(0.92, 0.88, 0.8) * diff) + vec3(shine) + vec3(0.75, 0.82, 1.0) * rim;
    fragColor = vec4(mix(lit, uColor, uGlow), 1.0);
}
