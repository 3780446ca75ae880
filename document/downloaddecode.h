// Decoding a downloaded document for its batch job: the bytes of the download become text by their
// byte-order mark, the character set the server declared or the detector, and go to the job as
// its lines, with the mark and the code page used. Runs on the Batch Wizard's engine work thread:
// it touches only its arguments and the job.
#pragma once

#include <cstdint>

#include "core/memorystream.h"
#include "core/strstorew.h"

// Sends keys 5000 = 2 and 5003 = 0, the mark's bit in flag set 2003, the code page (key 5008,
// unless the text was read in the system's ANSI code page, where a zero byte ends it) and each
// line (key 8002) to the job. A null stream or a negative handle sends nothing. The stream's bytes
// are never changed. A code page that cannot be converted raises Exception.
void decodeDownloadedText(const MemoryStream* stream, int32_t jobHandle, const StrStoreW& declaredCharset,
                          int documentType);
