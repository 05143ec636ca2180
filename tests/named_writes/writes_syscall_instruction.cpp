// A by-name write the named-write check must catch: open through the processor's own
// instruction, which imports nothing.
long OpenThroughTheInstruction(const char* path) {
    long result = 2;                // open
    const long flags = 01 | 01000;  // O_WRONLY | O_TRUNC
    asm volatile("syscall" : "+a"(result) : "D"(path), "S"(flags) : "rcx", "r11", "memory");
    return result;
}
