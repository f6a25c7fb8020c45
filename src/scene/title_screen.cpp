// Drawing the title screen: its clear colour and the busy indicator's bars,
// from the status records (race/status.h).
#include "scene/title_screen.h"

#include "race/status.h"
#include "render/gl_wrapper.h"

namespace {

void draw_busy_indicator(int width, int height, float fade)
{
    // The indicator needs a white texture to tint; start-up makes it, but a
    // screen drawn before that must not come out black.
    if (!g_slgl.white_texture && !slgl_create_default_textures())
        return;
    int previous_program = g_slgl.current_slot;
    slglUseProgram(kProgramUnlit);
    slglActiveTexture(GL_TEXTURE0);
    slglBindTexture(GL_TEXTURE_2D, g_slgl.white_texture);
    slglDisable(GL_DEPTH_TEST);
    slglEnable(GL_BLEND);
    slglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    slglMatrixMode(GL_PROJECTION);
    slglPushMatrix();
    slglLoadIdentity();
    slglOrtho(0, width, 0, height, -1, 1);
    slglMatrixMode(GL_MODELVIEW);
    slglPushMatrix();
    slglLoadIdentity();

    slglBegin(GL_QUADS);
    for (int bar = 0; bar < kBusyBars; bar++) {
        bool lit = (g_status.keep_alive_calls >> (kBusyBars - 1 - bar)) & 1u;
        const float* c = lit ? kBusyLitColour : kBusyUnlitColour;
        slglColor(c[0], c[1], c[2], fade);
        StatusBarRect r = status_bar_rect(bar, width, height);
        // Counter-clockwise, so face culling keeps it.
        slglVertex(float(r.x), float(r.y));
        slglVertex(float(r.x + r.width), float(r.y));
        slglVertex(float(r.x + r.width), float(r.y + r.height));
        slglVertex(float(r.x), float(r.y + r.height));
    }
    slglEnd();

    slglPopMatrix();
    slglMatrixMode(GL_PROJECTION);
    slglPopMatrix();
    slglMatrixMode(GL_MODELVIEW);
    slglDisable(GL_BLEND);
    slglUseProgram(previous_program);
}

}  // namespace

void draw_title_screen(int width, int height, const char* status_text)
{
    slglViewport(0, 0, width, height);
    slglClearColor(kTitleClearColour[0], kTitleClearColour[1], kTitleClearColour[2], 0.0f);
    slglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The status line is text, which needs the fonts; until they are loaded
    // it is kept in g_status.text and not drawn.
    (void)status_text;
    float fade = status_busy_fade();
    if (fade > 0.0f)
        draw_busy_indicator(width, height, fade);
}

void title_screen_frame(int width, int height, const char* status_text)
{
    draw_title_screen(width, height, status_text);
    slgl_flush_queue();  // the queued drawing must reach GL before the swap
}
