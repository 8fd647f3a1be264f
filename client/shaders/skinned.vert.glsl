// Skinned figures: four joints per vertex, the joints' matrices as a uniform
// array (kSkinJoints in client/skinned_figures.h); lit by mesh.frag.glsl.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 8) in vec4 aJoints;
layout(location = 9) in vec4 aWeights;
uniform mat4 uViewProj;
uniform mat4 uLight;
uniform mat4 uModel;
uniform vec4 uColor;
uniform mat4 uJoints[24];
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
flat out vec4 vColor;
flat out float vEmissive;
flat out float vGround;
#include "transform.glsl"
void main() {
    mat4 skin = aWeights.x * uJoints[int(aJoints.x)] + aWeights.y * uJoints[int(aJoints.y)] +
                aWeights.z * uJoints[int(aJoints.z)] + aWeights.w * uJoints[int(aJoints.w)];
    mat4 m = uModel * skin;
    vec4 w = m * vec4(aPos, 1.0);
    vNormal = worldNormal(m, aNormal);
    vWorld = w.xyz;
    vColor = uColor;
    vEmissive = 0.0;
    vGround = 0.0;
    vLight = uLight * w;
    gl_Position = uViewProj * w;
}
