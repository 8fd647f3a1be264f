// One light and a sky/ground ambient, the same model in the world and in the portraits.
vec3 hemisphereAmbient(vec3 ground, vec3 sky, vec3 n) { return mix(ground, sky, n.y * 0.5 + 0.5); }
float diffuse(vec3 n, vec3 toLight) { return max(dot(n, toLight), 0.0); }
float specular(vec3 n, vec3 toEye, vec3 toLight) { return pow(max(dot(n, normalize(toEye + toLight)), 0.0), 24.0) * 0.12; }
