// Command-line parameters of both programs.
//
// Init() takes the command line once; Count and Get then answer how many
// parameters there are and what the i-th one (from 1) says. Each non-empty
// argument, exactly as the shell delivered it, is one parameter.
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

// Takes args instead of the command line, as Init takes the arguments,
// replacing the parameters held so far; Init then keeps them. The texts
// must outlive their use.
void Set(std::span<const char* const> args);

void Count(std::int16_t& n);
// s := parameter i, or the empty text when there is none; never written
// beyond s (a longer parameter is cut to fit s, with its NUL).
void Get(std::int16_t i, std::span<char> s);

}  // namespace Parms
