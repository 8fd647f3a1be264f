// The world's effects: particles, decals and shimmer, as flat quads built on the CPU.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aLook;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
out float vLook;
void main() {
    vUV = aUV;
    vColor = aColor;
    vLook = aLook;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
