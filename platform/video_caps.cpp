#include "platform/video_caps.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include <ncursesw/term.h>

#include "platform/cp437.h"
#include "platform/video_paint.h"

namespace Video::detail {

Capabilities caps{};
bool colour = false;
std::array<Glyph, 256> glyphs{};
std::array<Pen, 256> pens{};

namespace {

// The PC's colour order (blue 1, green 2, cyan 3, red 4, ...) in the
// order of ANSI colours, which setaf and setab number (red 1, green 2,
// yellow 3, blue 4, ...).
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

void MakeGlyphs() {
  std::mbstate_t state{};
  for (int b = 0; b < 256; ++b) {
    const auto wc = static_cast<wchar_t>(Cp437::ToUnicode(static_cast<unsigned char>(b)));
    Glyph& g = glyphs[static_cast<std::size_t>(b)];
    state = {};
    std::size_t n = std::wcrtomb(g.bytes.data(), wc, &state);
    if (n == static_cast<std::size_t>(-1) || wcwidth(wc) != 1) {
      g.bytes[0] = '?';
      n = 1;
    }
    g.size = n;
  }
}

const char* Cap(const char* name) {
  const char* s = tigetstr(name);
  return Capable(s) && *s != '\0' ? s : nullptr;
}

void ReadCapabilities() {
  Capabilities& c = caps;
  c.cup = Cap("cup"), c.home = Cap("home"), c.cr = Cap("cr");
  c.hpa = Cap("hpa"), c.vpa = Cap("vpa");
  c.cuf = Cap("cuf"), c.cuf1 = Cap("cuf1"), c.cub = Cap("cub"), c.cub1 = Cap("cub1");
  c.cuu = Cap("cuu"), c.cuu1 = Cap("cuu1"), c.cud = Cap("cud"), c.cud1 = Cap("cud1");
  c.csr = Cap("csr"), c.ind = Cap("ind"), c.indn = Cap("indn");
  c.ri = Cap("ri"), c.rin = Cap("rin");
  c.il = Cap("il"), c.il1 = Cap("il1"), c.dl = Cap("dl"), c.dl1 = Cap("dl1");
  c.clear = Cap("clear"), c.ed = Cap("ed"), c.el = Cap("el"), c.ech = Cap("ech");
  c.sgr0 = Cap("sgr0"), c.op = Cap("op");
  c.bold = Cap("bold"), c.rev = Cap("rev"), c.smul = Cap("smul"), c.blink = Cap("blink");
  c.setaf = Cap("setaf"), c.setab = Cap("setab"), c.setf = Cap("setf"),
  c.setb = Cap("setb");
  c.smam = Cap("smam"), c.rmam = Cap("rmam");
  c.ich = Cap("ich"), c.ich1 = Cap("ich1"), c.smir = Cap("smir"), c.rmir = Cap("rmir");
  c.rmcup = Cap("rmcup");
  c.dch = Cap("dch"), c.dch1 = Cap("dch1");
  c.am = tigetflag("am") > 0;
  c.xenl = tigetflag("xenl") > 0;
  c.msgr = tigetflag("msgr") > 0;
  // tmux erases in the current background colour, as xterm does, though
  // its descriptions do not say so.
  const char* named = std::getenv("TERM");
  std::string_view type = named != nullptr ? named : "";
  c.bce = tigetflag("bce") > 0 || type == "tmux" || type.starts_with("tmux-");
  c.mir = tigetflag("mir") > 0;
  // Terminals that delete only in a delete mode, or want padding after an
  // inserted character, are left to the repaint.
  c.deletes = (c.dch != nullptr || c.dch1 != nullptr) && Cap("smdc") == nullptr;
  c.inserts = (c.ich != nullptr || c.ich1 != nullptr ||
               (c.smir != nullptr && c.rmir != nullptr)) &&
              Cap("ip") == nullptr;
  c.lineFeedDown = c.cud1 != nullptr && std::strcmp(c.cud1, "\n") == 0;
  // Padding as curses sends it: none on a terminal with flow control
  // (xon) or without a baud rate from which it needs padding (pb), beyond
  // the delays that the description marks mandatory.
  c.pads = tigetflag("xon") <= 0 && tigetnum("pb") > 0;
  c.sgr0ClearsColours = c.sgr0 != nullptr && (std::strstr(c.sgr0, "\033[m") != nullptr ||
                                              std::strstr(c.sgr0, "\033[0m") != nullptr);
}

void StartColours() {
  colour = false;
  int colours = tigetnum("colors");
  if (colours < 8 || tigetnum("pairs") <= 0) return;
  if ((caps.setaf == nullptr || caps.setab == nullptr) &&
      (caps.setf == nullptr || caps.setb == nullptr)) {
    return;  // colour pairs only, which this presenter does not send
  }
  colour = true;
  caps.sixteen = colours >= 16;
}

// The terminal's number of a PC colour.
int ColourNumber(int pc, bool bright) {
  int n = caps.setaf != nullptr ? kPcToAnsi[static_cast<std::size_t>(pc)] : pc;
  return bright && caps.sixteen ? n + 8 : n;
}

void MakePens() {
  for (int a = 0; a < 256; ++a) {
    Pen& p = pens[static_cast<std::size_t>(a)];
    int fg = a & 0x0F, bg = (a >> 4) & 0x07;
    p = Pen{};
    p.blink = (a & 0x80) != 0;  // the PC's default use of bit 7
    if (colour) {
      p.fg = ColourNumber(fg & 7, (fg & 8) != 0);
      p.bg = ColourNumber(bg, false);
      p.bold = (fg & 8) != 0 && !caps.sixteen;  // bright on an eight-colour terminal
    } else {
      // Monochrome, as the PC's monochrome adapter showed attributes: only
      // black on light grey is reverse, a blue foreground is underlined,
      // every other colour is plain; bit 3 is the bright (bold) one.
      int look = a & 0x77;
      p.reverse = look == 0x70;
      p.underline = look != 0x70 && (look & 0x07) == 0x01;
      p.bold = (fg & 8) != 0;
    }
  }
}

}  // namespace

bool Capable(const char* s) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): that is the library's own marker
  return s != nullptr && s != reinterpret_cast<char*>(-1);
}

void Learn() {
  ReadCapabilities();
  ForgetParams();
  caps.shortestStep = Param(caps.cup, 0, 1).size();
  for (const std::string& step : {std::string{caps.cuf1 != nullptr ? caps.cuf1 : ""},
                                  Param(caps.cuf, 1), Param(caps.hpa, 1)}) {
    if (!step.empty()) caps.shortestStep = std::min(caps.shortestStep, step.size());
  }
  auto shorter = [](const char* one, const char* many) {
    std::string a = one != nullptr ? one : "", b = Param(many, 1);
    return a.empty() || (!b.empty() && b.size() < a.size()) ? b : a;
  };
  caps.deleteOne = shorter(caps.dch1, caps.dch);
  caps.insertOne = shorter(caps.ich1, caps.ich);
  MakeGlyphs();
  StartColours();
  MakePens();
}

unsigned char Shows(unsigned char ch, unsigned char attribute) {
  return !colour && (attribute & 0x77) == 0 ? ' ' : ch;
}

}  // namespace Video::detail
