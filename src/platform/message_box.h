// KORU message box: a modal box with a title and a text, for the few
// conditions that end the program. The text also goes to standard error so it
// is seen when there is no display; with no display the call returns at once.
#pragma once

void koru_message_box(const char* title, const char* text);
