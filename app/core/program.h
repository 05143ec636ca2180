#pragma once

#include <functional>

class MainFrame;

// The whole program from its command line to its exit code. `started` runs once the main window
// is up (the start check and the journey test drive the program from there); it may be empty.
using ProgramStarted = std::function<void(MainFrame* frame)>;
int RunTavrolin(int argc, char* argv[], const ProgramStarted& started);
