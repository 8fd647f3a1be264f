// The scene's meshes, instanced by shape.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
#include "instance.glsl"
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iParams;
uniform mat4 uViewProj;
uniform mat4 uLight;
uniform vec3 uSunDir;
uniform vec2 uShadowTexel;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
// Constant over an instance.
flat out vec4 vColor;
flat out float vEmissive;
flat out float vGround;
#include "transform.glsl"
void main() {
    mat4 m = instanceMatrix();
    vec4 w = m * vec4(aPos, 1.0);
    vNormal = worldNormal(m, aNormal);
    vWorld = w.xyz;
    vColor = iColor;
    vEmissive = iParams.x;
    vGround = iParams.y;
    // The scenery is in the shadow map itself: pushed along its normal by about
    // a texel, more where the sun grazes, it does not shadow itself (no acne)
    // and a bias this small leaves no gap where things meet the ground.
    vec3 n = normalize(vNormal);
    vLight = uLight * vec4(w.xyz + n * (uShadowTexel.y * (0.5 + 1.5 * (1.0 - abs(dot(n, uSunDir))))), 1.0);
    gl_Position = uViewProj * w;
}
