// An instance's model matrix, streamed as four columns per instance.
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
mat4 instanceMatrix() { return mat4(iM0, iM1, iM2, iM3); }
