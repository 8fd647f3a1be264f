in vec2 vUV;
in vec4 vColor;
in float vLook;
uniform float uTime;
layout(location = 0) out vec4 fragColor;
// Colour arrives premultiplied; light that adds has alpha 0, so one blend
// (one, one minus source alpha) draws both smoke and light in a single pass.
// The look's whole part says how it is drawn (client/particles.h), twice its
// fraction is a seed.
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
void main() {
    float look = floor(vLook + 0.001);
    float seed = (vLook - look) * 2.0;
    float r = length(vUV);
    float k;
    if (look < 0.5) {                 // smoke: soft edge
        k = clamp(1.0 - r * r, 0.0, 1.0);
        k *= k;
    } else if (look < 1.5) {          // glow: a hot core with a falling halo
        k = exp(-r * r * 4.0) * 1.6;
    } else if (look < 2.5) {          // streak: bright along its middle, softer towards its tail
        float across = 1.0 - abs(vUV.y);
        k = across * across * (0.35 + 0.65 * (vUV.x * 0.5 + 0.5)) * 1.8;
    } else if (look < 3.5) {          // a blot: ragged edge, darker where it pooled
        float a = atan(vUV.y, vUV.x);
        float edge = 0.72 + 0.12 * sin(a * 5.0 + seed * 40.0) + 0.08 * sin(a * 11.0 + seed * 17.0);
        float spot = hash(floor(vUV * 6.0) + seed * 13.0);
        k = (1.0 - smoothstep(edge - 0.08, edge, r)) * (0.75 + 0.25 * spot);
        k = max(k, (1.0 - smoothstep(0.0, 0.12, length(vUV - vec2(0.78, 0.3) * (seed - 0.5) * 2.0))) * 0.8);
    } else if (look < 4.5) {          // light on the ground
        k = exp(-r * r * 3.0);
    } else {                          // haze: wavy bands that rise, strongest at the foot
        float y = vUV.y * 0.5 + 0.5;
        float x = vUV.x + seed * 24.0;
        float band = sin(x * 7.0 + sin(y * 9.0 - uTime * 3.0) * 1.4 + uTime * 1.7);
        k = smoothstep(0.3, 1.0, band) * (1.0 - y) * (1.0 - y) * (0.7 + 0.3 * sin(y * 30.0 - uTime * 8.0 + x));
    }
    fragColor = vColor * clamp(k, 0.0, 2.0);
}
