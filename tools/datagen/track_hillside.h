// "hillside": a motocross course in a bowl of rolling hills.
#pragma once
#include "archive.h"

// Adds the "hillside/" track folder: its display name and its ground.
bool add_hillside_track(Archive& archive);
