#pragma once

#include <functional>

class MainFrame;

// The whole program from its command line to its exit code. `started` runs once the main window
// is up (the window checks and the journey under tests/ drive the program from there); the
// program itself passes none.
using ProgramStarted = std::function<void(MainFrame* frame)>;
int RunTavrolin(int argc, char* argv[], const ProgramStarted& started);
