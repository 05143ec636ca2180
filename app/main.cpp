/*
 * Starts the program with the command-line arguments and an empty last argument, returning its
 * result as the exit code.
 */
#include "app/core/program.h"

int main(int argc, char* argv[]) {
    return RunTavrolin(argc, argv, {});
}
