// Reading the generated release through the game's file layer, for the
// tests that check its content: a member's text, and where a picture's
// "LINK" chain ends.
#pragma once

#include "files/alloc.h"
#include "files/stream.h"

#include <string>

// The whole text of a file as the game opens it, or "" when it is missing.
inline std::string release_text(const std::string& name)
{
    char* text = file_to_string(name.c_str());
    std::string out = text ? text : "";
    mem_free(text);
    return out;
}

// Follows "LINK" files as the texture loader does, to the picture itself;
// "" when the chain loops or runs too long.
inline std::string resolve_link(std::string name)
{
    for (int hops = 0; hops < 8; hops++) {
        std::string text = release_text(name);
        if (text.compare(0, 4, "LINK") != 0)
            return name;
        size_t from = text.find_first_not_of(" \t\r\n", 4);
        size_t to = text.find_last_not_of(" \t\r\n");
        name = from == std::string::npos ? "" : text.substr(from, to - from + 1);
    }
    return "";
}
