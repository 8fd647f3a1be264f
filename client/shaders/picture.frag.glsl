// Pictures of the screen pass (the heroes' portraits), with the flat vertex
// shader: a premultiplied, mipmapped texture, faded by the vertex alpha;
// sharpened a little, as they are mostly drawn much smaller than they were made.
in vec2 vUV;
in vec4 vColor;
in float vMode;
uniform sampler2D uPicture;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 t = texture(uPicture, vUV, -0.5);
    fragColor = vec4(t.rgb / max(t.a, 1e-3), t.a * vColor.a);
}
