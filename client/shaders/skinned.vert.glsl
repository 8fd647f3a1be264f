// Skinned figures: four joints per vertex, the joints' matrices as a uniform
// array (kSkinJoints in client/skinned_figures.h), each vertex's part
// coloured from a second (kSkinParts); lit by mesh.frag.glsl. With
// SKIN_ON_CPU the vertices come skinned, in the world and coloured, and are
// only placed (a software GL's vertex stage is the frame's dearest part).
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 8) in vec4 aJoints;
layout(location = 9) in vec4 aWeights;
#ifdef SKIN_ON_CPU
layout(location = 10) in vec4 aColor;
#else
layout(location = 10) in float aPart;
#endif
uniform mat4 uViewProj;
uniform mat4 uLight;
uniform mat4 uModel;
uniform vec4 uColors[12];
uniform mat4 uJoints[24];
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
flat out vec4 vColor;
flat out float vEmissive;
flat out float vGround;
#include "transform.glsl"
#ifdef SKIN_ON_CPU
void main() {
    vNormal = aNormal;
    vWorld = aPos;
    vColor = aColor;
    vEmissive = 0.0;
    vGround = 0.0;
    vLight = uLight * vec4(aPos, 1.0);
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
#else
// Each joint moves the point and the normal, weighted (cheaper than summing
// the matrices); the figures' files weight most vertices to two joints only,
// and a software GL skips the other two where a whole batch of vertices does.
void main() {
    vec4 p = vec4(aPos, 1.0);
    mat4 a = uJoints[int(aJoints.x)], b = uJoints[int(aJoints.y)];
    vec4 sp = aWeights.x * (a * p) + aWeights.y * (b * p);
    vec3 sn = aWeights.x * (mat3(a) * aNormal) + aWeights.y * (mat3(b) * aNormal);
    if (aWeights.z + aWeights.w > 0.0) {
        mat4 c = uJoints[int(aJoints.z)], d = uJoints[int(aJoints.w)];
        sp += aWeights.z * (c * p) + aWeights.w * (d * p);
        sn += aWeights.z * (mat3(c) * aNormal) + aWeights.w * (mat3(d) * aNormal);
    }
    vec4 w = uModel * sp;
    vNormal = worldNormal(uModel, sn);
    vWorld = w.xyz;
    vColor = uColors[int(aPart + 0.5)];
    vEmissive = 0.0;
    vGround = 0.0;
    vLight = uLight * w;
    gl_Position = uViewProj * w;
}
#endif
