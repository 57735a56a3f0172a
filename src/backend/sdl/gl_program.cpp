/*
 * Turns two GLSL stage bodies into a linked program. BuildProgram wraps each body with the
 * defines, passes it to Compile, and links the two shaders. Both functions return 0 on failure,
 * with the driver's log in the error text and the GL objects they created deleted.
 */
#include "backend/sdl/gl_program.h"

#include <vector>

#include "backend/sdl/shaders.h"

namespace {
GLuint Compile(GLenum stage, const char* source, const char* name, std::string& error) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so the log still reads as an empty string when the driver reports
    // length 0.
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    error = std::string(name) + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
            " shader does not compile: " + log.data();
    glDeleteShader(shader);
    return 0;
}
}  // namespace

GLuint BuildProgram(const char* name, const char* vertexBody, const char* fragmentBody, std::string& error,
                    const std::string& defines) {
    // The stage text is a temporary that lasts until the call returns, which is long enough
    // because glShaderSource copies it.
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexStage(vertexBody, defines).c_str(), name, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentStage(fragmentBody, defines).c_str(), name, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked here; GL frees it once the program no longer holds it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
    glGetProgramInfoLog(program, length, nullptr, log.data());
    error = std::string(name) + " program does not link: " + log.data();
    glDeleteProgram(program);
    return 0;
}
