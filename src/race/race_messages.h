// Lines for the player from the race subsystem and the track it loads. The
// message list belongs to the program frame above this layer, so the frame
// hands its poster in once at start-up.
#pragma once

using MessagePoster = void (*)(const char* line);

// Where race and terrain messages go: `post` gets each formatted line
// (which may end in a line feed). The terrain's reporting is pointed at the
// same function. Null sends the lines to the log.
void race_set_message_hook(MessagePoster post);
MessagePoster race_message_hook();

// printf-style line for the message list.
void race_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The done form of a loading stage's text, "<stage>...done" (the stage cut
// to 64 characters), on the loading screen and, when `logged`, in the log.
void show_status_done(const char* stage, bool logged);
