// The six shader programs: "unlit", "norm_env", "norm_spec_lit",
// "terrain_normals", "terrain" and "tilemap", in program slots 1 to 6.
#pragma once

#include <string>

// Builds the programs in slot order from the sources held in the executable.
// Logs "Creating \"%s\" shader\n" for each, and any compiler or linker
// message as "%s for %s:\n%s\n" ("vertex shader status", "fragment shader
// status" or "link status", the program name, the message). On a failure
// every program made so far is deleted and false returned. After success the
// sampler units are set; slot 0 is current.
bool slgl_create_programs();

// Detaches and deletes the shaders and programs of every slot.
void slgl_delete_programs();

// Sets an integer (sampler) uniform of a slot's program, if it has it.
// Switches to the slot and back to slot 0; meant for program creation.
void slglSetSampler(int slot, const char* name, int unit);

// The text the compiler gets for a source on the current context. Under
// OpenGL ES the source is passed whole. On a desktop context the leading
// "#version 300 es\n//" is dropped so that "#version 150" becomes the version
// line; where the driver only knows an older shading language (a GL 3.1
// context offers 1.40), that line becomes "#version 140", which the sources
// also satisfy.
std::string slgl_shader_text(const char* source);
