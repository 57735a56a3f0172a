// Compiling and linking GLSL ES 300 programs, with the driver's log in the error text.
#pragma once

#include <GLES3/gl3.h>

#include <string>

// Builds a program from two stage bodies, each under the shared preamble and then `defines`
// (whole lines). Returns 0 and fills `error` when a stage does not compile or the program does
// not link.
GLuint BuildProgram(const char* name, const char* vertexBody, const char* fragmentBody, std::string& error,
                    const std::string& defines = "");
