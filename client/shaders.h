#pragma once
// The client's GLSL programs (client/shaders/*.glsl, embedded at build time
// with their chunks in place), without the dialect line: the compiler
// prepends it (desktop GL 3.3 or OpenGL ES 3.0) and a program's #defines.
namespace dw::client::shaders {

extern const char* const meshVert;
extern const char* const meshFrag;
extern const char* const flatVert;
extern const char* const flatFrag;
extern const char* const pictureFrag;
extern const char* const copyVert;
extern const char* const copyFrag;
extern const char* const skyVert;
extern const char* const skyFrag;
extern const char* const depthVert;
extern const char* const depthFrag;
extern const char* const portraitVert;
extern const char* const portraitFrag;
extern const char* const skinnedVert;
extern const char* const effectVert;
extern const char* const effectFrag;
extern const char* const propVert;
extern const char* const propFrag;

}  // namespace dw::client::shaders
