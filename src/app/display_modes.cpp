/*
 * Builds the growable list of display modes behind the video_mode choice. display_modes_build
 * empties the list and appends its two fixed entries, and display_modes_add formats each further
 * size as "WxH". Both go through append, which keeps the modes array and the parallel texts array
 * the same length. Each texts entry points into a mode's own text buffer, so whenever the modes
 * array moves those pointers are rebuilt. display_modes_free releases both arrays and zeroes the
 * list.
 */
#include "app/display_modes.h"

#include "files/alloc.h"

#include <cstdio>
#include <cstring>

namespace {

void append(DisplayModeList& list, const char* text, int32_t width, int32_t height)
{
    if (list.count == list.capacity) {
        // Capacity doubles from 8 (8, 16, 32, ...), so the arrays move only when count reaches
        // capacity.
        int32_t capacity = list.capacity ? list.capacity * 2 : 8;
        auto* modes = static_cast<DisplayMode*>(mem_alloc_or_stop(sizeof(DisplayMode) * size_t(capacity)));
        // The old texts are not copied here, because they point into the old modes array; the loop
        // below rebuilds them.
        auto* texts = static_cast<const char**>(mem_alloc_or_stop(sizeof(const char*) * size_t(capacity)));
        if (list.count)
            memcpy(modes, list.modes, sizeof(DisplayMode) * size_t(list.count));
        mem_free(list.modes);
        mem_free(list.texts);
        list.modes = modes;
        list.texts = texts;
        list.capacity = capacity;
        // The texts live inside the moved entries.
        for (int32_t i = 0; i < list.count; i++)
            list.texts[i] = list.modes[i].text;
    }
    DisplayMode& mode = list.modes[list.count];
    // The text is truncated to 31 characters plus the terminator to fit the fixed field.
    snprintf(mode.text, sizeof mode.text, "%s", text);
    mode.width = width;
    mode.height = height;
    list.texts[list.count] = mode.text;
    list.count++;
}

}  // namespace

void display_modes_build(DisplayModeList& list, int32_t window_width, int32_t window_height)
{
    // Zeroed, the list has capacity 0, so the first append allocates room for 8 entries.
    list = DisplayModeList{};
    append(list, "Default Fullscreen", 0, 0);
    append(list, "Windowed", window_width, window_height);
}

void display_modes_add(DisplayModeList& list, int32_t width, int32_t height)
{
    char text[32];
    // For example, 1920 and 1080 give "1920x1080"; even two negative extremes (23 characters) fit
    // the 32 bytes.
    snprintf(text, sizeof text, "%dx%d", width, height);
    append(list, text, width, height);
}

void display_modes_free(DisplayModeList& list)
{
    mem_free(list.modes);
    mem_free(list.texts);
    list = DisplayModeList{};
}
