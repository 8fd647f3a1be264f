// The 3D view drawn at a lower resolution (the player's resolution scale),
// stretched over the window before the screen pass.
layout(location = 0) in vec2 aPos;
out vec2 vUV;
void main() {
    vUV = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
