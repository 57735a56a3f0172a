/*
 * Draws the scene into an offscreen colour texture with a depth buffer, then copies it to the
 * window through one shader pass. Init must succeed first; after that a frame calls Begin, draws
 * the scene, and calls Finish. The target is kept between frames and rebuilt when the requested
 * size differs from the stored one, which Finish also uses for the window's viewport.
 */
#include "backend/sdl/antialias_pass.h"

#include "backend/sdl/gl_program.h"
#include "backend/sdl/shaders.h"

AntialiasPass::~AntialiasPass() {
    Release();
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

bool AntialiasPass::Init(std::string& error) {
    program_ = BuildProgram("anti-aliasing", kAntialiasVertex, kAntialiasFragment, error);
    if (!program_) return false;
    lastLoc_ = glGetUniformLocation(program_, "uLast");
    // glUniform1i writes to the program in use, so it is bound first. Unit 0 matches the unit on
    // which Finish binds the colour texture.
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uScene"), 0);
    glUseProgram(0);
    glGenVertexArrays(1, &vao_);
    return true;
}

// Zeroing the names lets this run repeatedly, and makes the next Begin build a new target.
void AntialiasPass::Release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = color_ = depth_ = 0;
    width_ = height_ = 0;
}

bool AntialiasPass::Begin(int width, int height) {
    if (framebuffer_ && width == width_ && height == height_) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        return true;
    }
    Release();
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    // This storage is immutable, so a new size needs a new texture rather than a resized one.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        Release();
        return false;
    }
    // Stored only once the target is complete; after a failure the next Begin tries again.
    width_ = width;
    height_ = height;
    return true;
}

void AntialiasPass::Finish() {
    // The depth is spent: a tiled GPU need not write it back to memory.
    const GLenum spent[] = {GL_DEPTH_ATTACHMENT};
    // Must come before the window's framebuffer is bound, since it acts on whichever one is bound.
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, spent);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(program_);
    // The highest texel indices: a 540 by 960 target gives 539 and 959.
    glUniform2i(lastLoc_, width_ - 1, height_ - 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, color_);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The depth mask also governs glClear, so leaving it off would stop later depth clears. The
    // tests disabled above stay disabled.
    glDepthMask(GL_TRUE);
}
