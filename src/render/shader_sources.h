// GLSL sources of the six programs, held in the executable.
//
// Each source is written once for both dialects and begins with the lines
// "#version 300 es", "//#version 150" and "#define MAX_BONE 32": on a desktop
// context the first 18 characters are dropped, which makes "#version 150"
// the version line. Fragment sources declare medium float precision inside
// "#ifdef GL_ES", so the declaration only exists under OpenGL ES, and write
// one output, f_fragcolor.
#pragma once

#include "render/gl_wrapper.h"

struct ProgramSource {
    const char* name;
    const char* vertex;
    const char* fragment;
};

// Indexed by program slot; slot 0 (no program) has null texts.
extern const ProgramSource kProgramSources[kProgramSlotCount];
