#pragma once

// The sanitizer build runs instrumented code many times slower: tests that bound the time
// their work takes check only its result there.
#if defined(TAVROLIN_SANITIZED)
inline constexpr bool kTimeIsBounded = false;
#else
inline constexpr bool kTimeIsBounded = true;
#endif
