#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant in a fuzz target must stop the run the way a crash does, so that libFuzzer
// saves the input and the corpus replay fails. assert() would vanish in release builds.
#define KVX_FUZZ_CHECK(condition)                                                              \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
