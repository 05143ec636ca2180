#pragma once

// The process's room for open descriptors. A desktop session starts programs with a soft limit
// of 1,024, far under the hard limit the system allows them; the descriptors a render writes
// through and the display's connection come from that same room as every connection a later
// start makes.

// Raises the soft limit of open descriptors to the hard one. Nothing in the program (nor in Qt,
// X11, FFmpeg or curl) waits on descriptors with select(), which takes no number past 1,023.
void RaiseDescriptorLimit();

// How many more descriptors the process may open now: 0 where the table is full, a large number
// where it cannot tell (no /proc).
int FreeDescriptors();
