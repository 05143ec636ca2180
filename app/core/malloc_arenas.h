#pragma once

// Under an address-space limit (ulimit -v) each thread that allocates would reserve an
// allocator arena of its own, 64 MiB of address space that is never given back: a handful of
// helper threads take most of the limit while using little of it, and then no picture fits and
// no further thread can start. There all threads share the main arena. Called before the first
// thread starts; without such a limit it changes nothing.
void ShareMallocArenasUnderAddressLimit();
