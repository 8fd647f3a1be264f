in vec2 vUV;
in vec4 vColor;
in float vMode;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 fragColor;
void main() {
    float a = 1.0;
    if (vMode > 0.5 && vMode < 1.5) {
        a = texture(uAtlas, vUV).r;
    } else if (vMode > 1.5) {
        float d = length(vUV);
        float aa = max(fwidth(d), 1e-4);
        a = 1.0 - smoothstep(1.0 - aa, 1.0, d);
        if (vMode > 2.5 && vMode < 3.5) a *= smoothstep(0.8 - aa, 0.8, d);
        if (vMode > 3.5) a *= 1.0 - d * d;  // soft blob
    }
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
