#pragma once

// What the processor we run on offers beyond the baseline, asked once each: the vector versions
// of the kernel and the writers are chosen by these.
bool Ssse3Available();
bool Avx2Available();
// AVX-512 with its byte and word instructions, and at the narrower widths.
bool Avx512Available();
// An Intel processor: for the few choices measured to go the other way there.
bool IntelProcessor();
