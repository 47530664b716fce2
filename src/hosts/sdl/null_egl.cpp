#include "hosts/sdl/null_egl.h"

#include <cstdint>
#include <cstdlib>

// The calls SDL looks up in its EGL library, exported from the module
// (module.map), which the program loads globally: a display, one config and
// a window surface that are never drawn to. The picture goes by wl_shm (wayland_sink.cpp).
namespace {

using Int = std::int32_t;
using Bool = unsigned;
using Enum = unsigned;
void* const kDisplay = reinterpret_cast<void*>(std::uintptr_t{1});
void* const kConfig = reinterpret_cast<void*>(std::uintptr_t{1});
void* const kSurface = reinterpret_cast<void*>(std::uintptr_t{1});
constexpr Bool kTrue = 1, kFalse = 0;
constexpr Int kSuccess = 0x3000;
constexpr Int kVendor = 0x3053, kVersion = 0x3054, kExtensions = 0x3055, kClientApis = 0x308D;
constexpr Enum kOpenGlApi = 0x30A2;
Enum bound_api = kOpenGlApi;

}  // namespace

extern "C" {

void* eglGetDisplay(void*) {
    return kDisplay;
}
Bool eglInitialize(void*, Int* major, Int* minor) {
    if (major) *major = 1;
    if (minor) *minor = 4;
    return kTrue;
}
Bool eglTerminate(void*) {
    return kTrue;
}
void* eglGetProcAddress(const char*) {
    return nullptr;
}
const char* eglQueryString(void*, Int name) {
    switch (name) {
        case kVendor: return "tizzymop (no GL)";
        case kVersion: return "1.4";
        case kClientApis: return "OpenGL";
        case kExtensions: return "";
        default: return nullptr;
    }
}
Int eglGetError() {
    return kSuccess;
}
Bool eglBindAPI(Enum api) {
    bound_api = api;
    return kTrue;
}
Enum eglQueryAPI() {
    return bound_api;
}
Bool eglChooseConfig(void*, const Int*, void** configs, Int size, Int* count) {
    if (configs && size > 0) configs[0] = kConfig;
    if (count) *count = 1;
    return kTrue;
}
Bool eglGetConfigAttrib(void*, void*, Int, Int* value) {
    if (value) *value = 0;
    return kTrue;
}
void* eglCreateWindowSurface(void*, void*, void*, const Int*) {
    return kSurface;
}
void* eglCreatePbufferSurface(void*, void*, const Int*) {
    return kSurface;
}
Bool eglDestroySurface(void*, void*) {
    return kTrue;
}
// No context is ever made: nothing can be drawn with GL.
void* eglCreateContext(void*, void*, void*, const Int*) {
    return nullptr;
}
Bool eglDestroyContext(void*, void*) {
    return kTrue;
}
Bool eglMakeCurrent(void*, void*, void*, void* context) {
    return context ? kFalse : kTrue;
}
Bool eglSwapBuffers(void*, void*) {
    return kFalse;
}
Bool eglSwapInterval(void*, Int) {
    return kTrue;
}
Bool eglWaitNative(Int) {
    return kTrue;
}
Bool eglWaitGL() {
    return kTrue;
}
Bool eglReleaseThread() {
    return kTrue;
}

}  // extern "C"

namespace sdlhost {

void use_null_egl() {
    // An empty name opens the program itself (dlopen of ""), whose look-ups
    // reach the globally loaded module and the calls above; SDL opens its GL
    // library the same way first.
    if (std::getenv("SDL_VIDEO_EGL_DRIVER")) return;
    setenv("SDL_VIDEO_EGL_DRIVER", "", 1);
    setenv("SDL_VIDEO_GL_DRIVER", "", 0);  // a GL library the user named is loaded, and unused
}

}  // namespace sdlhost
