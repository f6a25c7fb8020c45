// The release's points series: a season of motos over the release's tracks
// against a field of roster robots, scored like a national championship.
#pragma once
#include "archive.h"

#include <string>

constexpr char kReleaseSeriesName[] = "national.series";

// The series file's text.
std::string national_series_text();
bool add_series(Archive& archive);
