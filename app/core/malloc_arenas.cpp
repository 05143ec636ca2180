/*
 * Reads the address-space limit and, when it is finite, caps the allocator at one arena through
 * mallopt.
 */
#include "app/core/malloc_arenas.h"

#include <malloc.h>
#include <sys/resource.h>

void ShareMallocArenasUnderAddressLimit() {
    rlimit limit{};
    // When the query fails or there is no limit, the allocator's settings stay as they are.
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    mallopt(M_ARENA_MAX, 1);
}
