// The on-screen message list: the last 1,000 lines posted by any part of the
// game, each also written to the log. The newest few are shown over the scene.
#pragma once
#include <cstdint>

constexpr int32_t kMessageLineCount = 1000;
constexpr int32_t kMessageLineSize = 256;  // a line holds at most 255 characters

// Forgets every line and shows none.
void messages_clear();

// printf-style: formats a line, writes it to the log and stores it as the
// newest line (cut to 255 characters), showing one more line up to the
// visible limit, and sets the hide timer to 2 seconds of play from the last
// play clock given to messages_update. While spam is hidden a text
// containing "[SPAM]" is dropped.
void post_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Lines stored, at most kMessageLineCount.
int32_t message_count();
// A stored line, 0 being the newest; "" past the stored ones.
const char* message_line(int32_t age);

// How many of the newest lines are shown, and the most that may be.
int32_t messages_visible();
void messages_set_visible_limit(int32_t limit);

void messages_set_spam_hidden(bool hidden);

// Called once a frame after its tics with the play clock (seconds of play).
// When the clock has passed the hide timer and lines are shown, the oldest
// shown line is hidden and the timer set 5 seconds on, so a burst of lines
// goes away one at a time.
void messages_update(double play_clock);
