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
#include <string_view>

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

// The answers to --help and --version, on the standard output (flushed)
// before anything else is done: the help text as it is; the program's name
// and version on one line, then its copyright and licence (kLicence).
void AnswerHelp(std::string_view help);
void AnswerVersion(std::string_view program, std::string_view version);

inline constexpr std::string_view kLicence =
    "Copyright (c) 2026 the tarnel and leaflo authors.\n"
    "License MIT <https://opensource.org/licenses/MIT>.\n";

}  // namespace Parms
