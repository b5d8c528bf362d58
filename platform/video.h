// The terminal presenter: shows a 25 x 80 PC text memory on the user's
// terminal, and owns the terminal's state.
//
// Open takes the terminal through ncurses (alternate screen, no echo,
// characters at once, keypad keys) and registers Close with
// Runtime::OnExit; signal handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT
// give the terminal back and let the signal end the process. Present then
// shows the cells: it compares them with what the terminal shows and
// sends the difference itself, in the terminal description's sequences,
// scrolling the terminal where rows only moved; between two presents the
// terminal is in its default colours. ncurses' window holds the same
// cells, so that the screens ncurses draws by itself (after a stop and
// fg) show the page too.
#pragma once

#include <span>
#include <string>

namespace Video {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// The text memory as the PC laid it out: per cell the character byte,
// then the attribute byte, row after row.
inline constexpr std::size_t kBytes = std::size_t{kRows} * kCols * 2;
using TextMemory = std::span<const unsigned char, kBytes>;

// Takes the terminal. False, with why set to one line, when standard input
// and output are not both a terminal or the terminal type cannot address
// the cursor; nothing is changed then.
bool Open(std::string& why);
bool IsOpen();

// True when the terminal shows colours; false on a monochrome one, where
// attributes become reverse video, bold, underline and blink.
bool HasColour();

// Shows the cells and the cursor (hidden when !cursorVisible or outside
// the terminal). A terminal smaller than 25 x 80 shows what fits.
void Present(TextMemory cells, int cursorRow, int cursorCol, bool cursorVisible);

// The terminal changed its size or its content was lost: the next Present
// paints everything.
void Repaint();

void Beep();

// Gives the terminal back as Open found it. Idempotent.
void Close();

}  // namespace Video
