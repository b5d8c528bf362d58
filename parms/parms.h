// Command-line parameters of both programs.
//
// Init() splits the command line once; Count and Get then answer how many
// parameters there are and what the i-th one (from 1) says. On Linux each
// non-empty argument, exactly as the shell delivered it, is one parameter;
// SplitTail gives the rule for a raw DOS command tail.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Parms {

// A parameter holds a file name: up to PATH_MAX bytes with its terminator.
inline constexpr std::size_t kParamTextSize = 4096;
using ParamText = std::array<char, kParamTextSize>;

struct ParamEntry {
  ParamEntry* next = nullptr;
  const char* text = nullptr;  // ends at its NUL
};

// Takes the arguments recorded by Runtime::Init. An argument too long for
// ParamText ends the run with a clear message (it is never cut). Idempotent.
void Init();

// Splits a raw command tail in place: tail[0] is its length L (0..126), the
// characters follow from tail[1], a carriage return behind them. Each
// parameter is a run of characters above 20X; the separator after it is
// overwritten with NUL. Replaces the parameters held so far.
void SplitTail(std::span<char> tail);

void Count(std::int16_t& n);
// s := parameter i, or the empty text when there is none; never written
// beyond s (a longer parameter is cut to fit s, with its NUL).
void Get(std::int16_t i, std::span<char> s);

}  // namespace Parms
