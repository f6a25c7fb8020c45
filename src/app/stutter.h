// Stutter checkpoints: labelled points in a frame at which the real time
// since the previous checkpoint is compared with a threshold, to find the
// part of a frame that stalls. Off while the threshold is 0.
#pragma once

struct StutterWatch {
    double threshold;  // seconds; 0 is off
    double last;       // real time of the previous checkpoint
};

// Remembers now as the last checkpoint; when the threshold is above 0 and
// more than it has passed since the previous one, posts
// "Stutter in <label> - <seconds> seconds". Returns whether it posted.
bool stutter_checkpoint(StutterWatch& watch, const char* label, double now);
