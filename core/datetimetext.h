// Dates, times and durations as text, and a file's last-write time and size.
//
// Date and time pictures are the Windows picture strings ("dddd',' MMMM d',' yyyy", "h':'mm':'ss tt")
// interpreted by our own small formatter, with English month and day names and "AM"/"PM", whatever
// the process locale says. The default forms (null picture) are those of English (United States):
// the long date "dddd, MMMM d, yyyy" and the time "h:mm:ss tt".
//
// Date pictures: d (day, no leading zero), dd (two digits), ddd (Mon), dddd (Monday); M, MM, MMM
// (Jan), MMMM (January); y (last digit of the year), yy (last two digits), yyy and longer (the whole
// year); g and gg ("A.D."). Time pictures: h, hh (12-hour clock), H, HH (24-hour clock), m, mm, s,
// ss, t ("A"/"P") and tt ("AM"/"PM"). Longer runs of a letter act as the longest form listed. Text in
// single quotes is copied as it stands ('' inside or outside quotes is one quote); every other
// character is copied too. A picture is refused (the formatter fails) when a quote is left open;
// a record is refused when a field is out of range; a result that does not fit the buffer fails.
#pragma once

#include <cstdint>

#include "core/strstorew.h"

// The broken-down time record of the program (local time unless a caller says otherwise).
struct SYSTEMTIME {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;      // 1-12
  uint16_t wDayOfWeek = 0;  // 0 = Sunday (ignored by the formatters, which compute it)
  uint16_t wDay = 0;        // 1-31
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

// A point in time: 100-nanosecond intervals since 1601-01-01 00:00 UTC, as two 32-bit halves.
struct FILETIME {
  uint32_t dwLowDateTime = 0;
  uint32_t dwHighDateTime = 0;
};

// The current local time.
SYSTEMTIME getLocalSystemTime();
// Converts a time record to a FILETIME (no time-zone shift). False, and *out untouched, when a
// field is out of range or the year lies outside 1601-30827.
bool systemTimeToFileTime(const SYSTEMTIME& time, FILETIME* out);

// The formatter itself: writes the text and its terminator into buffer (at most size units) and
// returns the units written including the terminator, or 0 on failure (bad picture, bad record,
// too small a buffer). A null picture gives the default form; a null time the current local time.
int formatDatePicture(const SYSTEMTIME* time, const char16_t* picture, char16_t* buffer, int size);
int formatTimePicture(const SYSTEMTIME* time, const char16_t* picture, char16_t* buffer, int size);

// out = the date of time (today when null) in the picture (the long date form when null), at most
// 255 characters; "error getting date or in date format" when it cannot be formatted.
StrStoreW& formatDate(StrStoreW& out, const char16_t* format, const SYSTEMTIME* time);
// Today's date into the caller's buffer of size units. On failure the buffer receives as much of
// "error getting date or in date format" as fits before its terminator; nothing is ever written
// past size units, and a null buffer or a size below 1 writes nothing. Returns buffer.
char16_t* formatDateToBuffer(const char16_t* format, char16_t* buffer, int size);
// As formatDate for the time of day ("error getting time or in time format").
StrStoreW& formatTime(StrStoreW& out, const char16_t* format, const SYSTEMTIME* time);
// As formatDateToBuffer for the current time; a null buffer returns null.
char16_t* formatTimeToBuffer(const char16_t* format, char16_t* buffer, int size);

// out = a duration such as "1 day, 1 hour, 1 minute, 1.00 second": a unit is written when it or a
// larger unit is not zero; the seconds always, with two decimals ('.' whatever the locale).
StrStoreW& formatDuration(StrStoreW& out, int milliseconds);

// a - b in days, from the upper 32 bits of the two FILETIMEs (exact to about seven minutes);
// -1.0 when either record cannot be converted.
double daysBetweenSystemTimes(SYSTEMTIME a, SYSTEMTIME b);

// The last-write time of a file (zero when it cannot be opened for reading, or is a folder) and,
// when size is given, its size in bytes (0 then). *found, when given, tells whether it was opened.
FILETIME* getFileTimeAndSize(FILETIME* out, const char16_t* fileName, uint64_t* size, bool* found);
