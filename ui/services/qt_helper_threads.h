#pragma once

// Qt starts some helper threads when work first comes for them and then waits for that work:
// painting and image scaling split large pieces across the global thread pool, and the first
// use of the session bus (the menu bar asks it) waits for the bus's own thread. A thread that
// cannot be started then (memory has run short) leaves the window waiting for ever. This starts
// them all at once, while there is room, and keeps the pool's threads from ending when idle.
// The pool then holds only the threads that could be started: its work waits for one of them
// to be free rather than for a thread that might not start.
void StartQtHelperThreads();
