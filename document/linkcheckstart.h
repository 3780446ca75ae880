// Starting the engine's link checker over the links handed to it: the Links page's start for the
// Batch Wizard, and the Batch Wizard job's restarts, both on the GUI thread.
#pragma once

// Flags: 0x08 job flag 0x80000, 0x20 job flag 0x10000 (the Batch Wizard's checks); the run mode is
// ((flags & 6) | (flag 0x10 shifted down to bit 0)) ^ 1. Answers 2 when the checker is busy
// already, -1 without a job handle, -2 when the job kind is refused, -3 when the run fails, 0 when
// the check started.
int startLinkCheckOnMainThread(int flags);
