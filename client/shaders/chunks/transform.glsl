// Normals under a scale: R·S⁻¹·n, which is mat3(m)·(n / s²).
vec3 worldNormal(mat4 m, vec3 n) {
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    return mat3(m) * (n / max(s2, vec3(1e-8)));
}
