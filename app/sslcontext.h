// The TLS context that the program's HTTPS requests share. The engine state forgets it when it is
// destroyed; until the update check keeps one, there is nothing to forget.
#pragma once

// Drops the shared context, so that no request made after shutdown reuses it.
void forgetSslContext();
