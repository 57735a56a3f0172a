// Smooths the stair steps along the 3D scene's edges with one cheap pass over the finished
// picture: the scene is drawn into a texture of the screen's size, and the pass writes it to
// the window, softening each pixel that sits on an edge. On a software rasteriser this costs a
// fraction of what multisampling does (four samples a pixel doubled the frame), and it needs
// nothing beyond OpenGL ES 3.0, so WebGL 2 runs it too. The canvas is drawn after it: its shapes
// have soft edges of their own and text stays crisp.
#pragma once

#include <GLES3/gl3.h>

#include <string>

class AntialiasPass {
public:
    AntialiasPass() = default;
    ~AntialiasPass();
    AntialiasPass(const AntialiasPass&) = delete;
    AntialiasPass& operator=(const AntialiasPass&) = delete;

    bool Init(std::string& error);
    // Binds the scene's target, sized to the screen; false (and the window's own framebuffer
    // bound) when the driver cannot give one.
    bool Begin(int width, int height);
    // Writes the smoothed scene into the window's framebuffer and leaves that bound.
    void Finish();

private:
    void Release();

    GLuint program_ = 0, vao_ = 0;
    GLint lastLoc_ = -1;
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};
