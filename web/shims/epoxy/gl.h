// The desktop client loads OpenGL through libepoxy; a browser build has WebGL 2,
// whose calls are OpenGL ES 3.0's (every call the client makes is one of them).
#pragma once
#include <GLES3/gl3.h>
