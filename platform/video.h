// The terminal presenter: shows a 25 x 80 PC text memory on the user's
// terminal, and owns the terminal's state.
//
// Open takes the terminal with its terminfo description (alternate
// screen, no echo, characters at once, keypad keys) and registers Close
// with Runtime::OnExit; signal handlers for SIGINT, SIGTERM, SIGHUP,
// SIGQUIT and SIGBUS give the terminal back, discard the input not yet
// read, and let the signal end the process; a stop (SIGTSTP) gives it back
// and takes it again when the process goes on. The keys come
// from standard input, or from the controlling terminal (/dev/tty) when
// standard input is not a terminal, so that a pipe can bring the text.
// Present then shows the cells: it compares them with what the terminal
// shows and sends the difference itself, in the terminal description's
// sequences, scrolling the terminal where rows only moved and deleting or
// inserting a character at the start of rows that moved one column
// sideways. Nothing else writes to the terminal, so the pen stays as the
// last present left it.
//
// A terminal of fewer than 25 rows shows the last row of the cells (the
// status line) on its own last row and the first rows above it; one of
// fewer than 80 columns cuts the rows at the right.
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

// Takes the terminal. False, with why set to one line, when standard output
// is not a terminal, when neither standard input nor the controlling
// terminal can give keys, or when the terminal type cannot address the
// cursor; nothing is changed then.
bool Open(std::string& why);
bool IsOpen();

// The descriptor the keys are read from while open: standard input, or the
// controlling terminal when standard input is not a terminal; -1 when not
// open.
int KeyInput();

// True when the terminal shows colours; false on a monochrome one, where
// attributes become reverse video, bold, underline and blink.
bool HasColour();

// Shows the cells and the cursor (hidden when !cursorVisible or on a row or
// column that the terminal does not show). A terminal smaller than 25 x 80
// shows what fits: the status row on its last row, the first rows above.
void Present(TextMemory cells, int cursorRow, int cursorCol, bool cursorVisible);

// The terminal changed its size or its content was lost: the next Present
// paints everything.
void Repaint();

// Whether the terminal changed its size, or went on after a stop (its
// content is then lost and the next Present paints everything), since the
// last call; the keyboard asks before each wait for a key, and the
// program presents again when it did.
bool Resized();

void Beep();

// How long a lone ESC waits for the rest of a key's bytes, in
// milliseconds: the number ESCDELAY gives, read as ncurses reads it (a
// whole decimal, octal or hexadecimal number, 0 or more), or 25.
int EscapeDelay();

// Gives the terminal back as Open found it: with an alternate screen the
// user's screen comes back; without one the screen is left cleared with
// the cursor at the top left, as after the program's own end. Input that
// the program has not read goes nowhere, neither to the shell: what is
// pending, and what comes until the input has been quiet for an escape
// delay (the rest of a key split on a slow line), at most a second.
// Idempotent.
void Close();

}  // namespace Video
