/*
 * Answers each processor-feature question with the compiler's CPU-detection builtins on x86 and
 * caches the answer in a function-local static, so each check runs once per process. On other
 * targets every answer is false.
 */
#include "render/cpu/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)

bool Ssse3Available() {
    static const bool available = __builtin_cpu_supports("ssse3");
    return available;
}

bool Avx2Available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

bool Avx512Available() {
    static const bool available = __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vl");
    return available;
}

bool IntelProcessor() {
    static const bool intel = __builtin_cpu_is("intel");
    return intel;
}

#else

bool Ssse3Available() {
    return false;
}
bool Avx2Available() {
    return false;
}
bool Avx512Available() {
    return false;
}

bool IntelProcessor() {
    return false;
}

#endif
