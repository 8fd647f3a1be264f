// The sky behind a perspective camera: a gradient by the view ray's height.
// Drawn over a band of the viewport's height (uBand: bottom and top in NDC).
layout(location = 0) in vec2 aPos;
uniform vec2 uBand;
out vec2 vNdc;
void main() {
    vNdc = vec2(aPos.x, mix(uBand.x, uBand.y, aPos.y * 0.5 + 0.5));
    gl_Position = vec4(vNdc, 0.999, 1.0);
}
