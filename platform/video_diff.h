// The presenter's diff: how the terminal is brought from the grid it shows
// to the grid it is to show with the fewest bytes, by trying the ways it
// has (painting what changed; moving rows one column sideways with the
// terminal's delete or insert of a character; scrolling; erasing the band
// of rows that change first) and keeping the shortest. Internal to the
// presenter (platform/video*.cpp).
#pragma once

#include <optional>

#include "platform/video_paint.h"

namespace Video::detail {

// A scroll of rows top to bot by n rows, up (towards the top) or down.
// The rows that come in are blank in the colours of fill (a cell of the
// grid, or kBlank: the terminal's default colours).
struct Scroll {
  int top, bot, n;
  bool up;
  int fill = kBlank;
};

// The blank that most cells of count rows from first of the wanted grid
// hold, where the terminal erases in its colours and the grid reaches its
// right margin (an erase or a scroll fills whole rows); kBlank where none
// does.
int Fill(int first, int count, int cols);

// Brings the terminal to the wanted grid (its first rows and cols) the
// shortest way it finds by trying. Returns the scroll it sent.
std::optional<Scroll> Update(int rows, int cols);

}  // namespace Video::detail
