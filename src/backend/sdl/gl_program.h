// Compiling and linking GLSL ES 300 programs, with the driver's log in the error text.
#pragma once

#include <GLES3/gl3.h>

#include <string>

// Returns 0 and fills `error` when a stage does not compile or the program does not link.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error);
