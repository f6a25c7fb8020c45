// The number-plate digit fonts, "numbers.png" and "numbers-condensed.png",
// rendered from a free font face.
//
// A font image is RGBA, cut into cells by separator lines in the colour of
// its top-left pixel: the columns whose pixel in row 0 has that colour and
// the rows whose pixel in column 0 has it. Here there is one band of ten
// cells, "0123456789" from left to right, each as wide as the digit's
// advance and kDigitCellHeight tall; glyphs are white with the coverage as
// alpha, so whoever paints them picks the colour.
#pragma once
#include "archive.h"
#include "textures.h"

#include <string>

// From Debian's fonts-dejavu-core.
constexpr const char* kDigitFontFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kDigitCellHeight = 96;
// The face's size in pixels: two digits of it fit a 128-pixel plate.
constexpr int kDigitFontPixels = 96;
// How narrow the condensed digits are, so that three fit the same plate.
constexpr double kCondensedSqueeze = 0.68;
// The separator colour, opaque magenta.
constexpr unsigned char kFontSeparator[4] = {255, 0, 255, 255};

// The ten digits of the face at `face_path`, squeezed across by `squeeze`
// (1 for the normal font). False, with a one-line reason in `error`, when
// the face cannot be opened or a digit does not render.
bool digit_font_picture(const char* face_path, double squeeze, Picture& out, std::string& error);

// Adds "numbers.png" and "numbers-condensed.png"; a missing face fails with
// one line on stderr.
bool add_digit_fonts(Archive& archive);
