// A failed check in a fuzz target stops the run there, so that libFuzzer keeps
// the input that broke it.
#pragma once

inline void fuzzCheck(bool condition)
{
    if (!condition)
        __builtin_trap();
}
