// The presenter's knowledge of the terminal: what its description offers
// for drawing, and how the PC's characters and attributes show on it (the
// glyph of each byte in the locale, the pen of each attribute). Read once
// when the terminal is taken (Learn); internal to the presenter
// (platform/video*.cpp).
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <string>

namespace Video::detail {

// What the terminal description offers for drawing; null where it has
// nothing.
struct Capabilities {
  const char *cup, *home, *cr, *hpa, *vpa;
  const char *cuf, *cuf1, *cub, *cub1, *cuu, *cuu1, *cud, *cud1;
  const char *csr, *ind, *indn, *ri, *rin, *il, *il1, *dl, *dl1;
  const char *clear, *ed, *el, *ech;
  const char *sgr0, *op, *bold, *rev, *smul, *blink;
  const char *setaf, *setab, *setf, *setb;
  const char *smam, *rmam, *ich, *ich1, *smir, *rmir, *rmcup;
  const char *dch, *dch1;
  bool am, xenl, msgr, bce, mir;
  bool deletes, inserts;     // a character at the start of a row, plainly
  std::string deleteOne;     // the shorter of dch1 and dch 1
  std::string insertOne;     // the shorter of ich1 and ich 1; empty: insert mode
  bool lineFeedDown;         // cud1 is a line feed
  std::size_t shortestStep;  // no move to the right is shorter
  bool sixteen;              // bright foregrounds are colours 8-15
  bool sgr0ClearsColours;    // ECMA-48 SGR 0: the colours go back too
  bool pads;                 // delays that are not mandatory are sent too
};
extern Capabilities caps;

// True when the terminal shows colours (the pens use them); false on a
// monochrome one.
extern bool colour;

// The glyph of each byte: the bytes that show it in the locale; '?' where
// the locale has no single-column glyph for it.
struct Glyph {
  std::array<char, MB_LEN_MAX> bytes{};
  std::size_t size = 0;
};
extern std::array<Glyph, 256> glyphs;

// How a cell's attribute shows: the terminal's colour numbers (-1 its
// default colour) and video attributes.
struct Pen {
  int fg = -1, bg = -1;
  bool bold = false, underline = false, reverse = false, blink = false;
  bool operator==(const Pen &) const = default;
};
extern std::array<Pen, 256> pens;

// tigetstr gives -1 for a name that is no string capability.
bool Capable(const char *s);

// Reads the capabilities, the glyphs and the colours of the terminal whose
// description setupterm has read.
void Learn();

// The byte a cell shows: black on black shows nothing on a monochrome
// adapter.
unsigned char Shows(unsigned char ch, unsigned char attribute);

}  // namespace Video::detail
