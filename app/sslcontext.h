// The TLS context that every HTTPS client of the program shares, made on first use, and whether
// HTTPS can be offered at all (the engine's answer, asked once and remembered). Both are safe to
// call from any thread: the GUI and the batch job's threads ask at the same time.
#pragma once

class SslContext;

// The shared context, made when there is none; null when none can be made (the next call tries
// again).
SslContext* getSslContext();
// Drops the shared context, so that the next getSslContext makes a new one. The old context stays
// alive until the program ends, for clients that still use it.
void forgetSslContext();
// Whether HTTPS can be offered: the engine's answer to 16011, kept once it is 0 or more. A negative
// answer, or no engine bound, counts as available and is asked again on the next call.
bool isHttpsAvailable();
// For tests: forgets the remembered answer.
void resetHttpsAvailabilityForTesting();
