#include "core/datetimetext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <ctime>
#include <string>

#include "core/filestorew_internal.h"
#include "core/strcut.h"

namespace {

const char16_t kDateError[] = u"error getting date or in date format";
const char16_t kTimeError[] = u"error getting time or in time format";
constexpr int kFormatBufferSize = 256;

const char16_t* const kDayNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                      u"Thursday", u"Friday", u"Saturday"};
const char16_t* const kDayAbbrev[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const char16_t* const kMonthNames[12] = {u"January", u"February", u"March",     u"April",
                                         u"May",     u"June",     u"July",      u"August",
                                         u"September", u"October", u"November", u"December"};
const char16_t* const kMonthAbbrev[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                          u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && isLeapYear(y)) ? 29 : kDays[m - 1];
}

bool validDate(const SYSTEMTIME& t) {
  return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= daysInMonth(t.wYear, t.wMonth);
}

bool validTime(const SYSTEMTIME& t) {
  return t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59 && t.wMilliseconds <= 999;
}

// Days since 1601-01-01 (proleptic Gregorian).
int64_t daysSince1601(int y, int m, int d) {
  int64_t days = 0;
  int64_t yy = y - 1601;
  days = yy * 365 + yy / 4 - yy / 100 + yy / 400;
  for (int i = 1; i < m; ++i) days += daysInMonth(y, i);
  return days + (d - 1);
}

int dayOfWeek(const SYSTEMTIME& t) {
  // 1601-01-01 was a Monday.
  return static_cast<int>((daysSince1601(t.wYear, t.wMonth, t.wDay) + 1) % 7);
}

void appendNumber(std::u16string& out, int value, int minDigits) {
  char digits[16];
  auto r = std::to_chars(digits, digits + sizeof digits, value);
  int n = static_cast<int>(r.ptr - digits);
  for (int i = n; i < minDigits; ++i) out += u'0';
  out.append(digits, r.ptr);
}

bool isDateLetter(char16_t c) { return c == u'd' || c == u'M' || c == u'y' || c == u'g'; }
bool isTimeLetter(char16_t c) {
  return c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't';
}

// Expands one run of a picture letter.
void expandDate(std::u16string& out, const SYSTEMTIME& t, char16_t letter, int run) {
  switch (letter) {
    case u'd':
      if (run == 1) appendNumber(out, t.wDay, 1);
      else if (run == 2) appendNumber(out, t.wDay, 2);
      else if (run == 3) out += kDayAbbrev[dayOfWeek(t)];
      else out += kDayNames[dayOfWeek(t)];
      break;
    case u'M':
      if (run == 1) appendNumber(out, t.wMonth, 1);
      else if (run == 2) appendNumber(out, t.wMonth, 2);
      else if (run == 3) out += kMonthAbbrev[t.wMonth - 1];
      else out += kMonthNames[t.wMonth - 1];
      break;
    case u'y':
      if (run == 1) appendNumber(out, t.wYear % 10, 1);
      else if (run == 2) appendNumber(out, t.wYear % 100, 2);
      else appendNumber(out, t.wYear, 1);
      break;
    default:  // g, gg
      out += u"A.D.";
      break;
  }
}

void expandTime(std::u16string& out, const SYSTEMTIME& t, char16_t letter, int run) {
  int width = run >= 2 ? 2 : 1;
  switch (letter) {
    case u'h': {
      int h = t.wHour % 12;
      appendNumber(out, h == 0 ? 12 : h, width);
      break;
    }
    case u'H':
      appendNumber(out, t.wHour, width);
      break;
    case u'm':
      appendNumber(out, t.wMinute, width);
      break;
    case u's':
      appendNumber(out, t.wSecond, width);
      break;
    default:  // t, tt
      out += t.wHour < 12 ? (run >= 2 ? u"AM" : u"A") : (run >= 2 ? u"PM" : u"P");
      break;
  }
}

// Interprets a picture; false for a quote left open.
bool expandPicture(std::u16string& out, const SYSTEMTIME& t, const char16_t* picture, bool date) {
  const char16_t* p = picture;
  while (*p) {
    char16_t c = *p;
    if (c == u'\'') {
      ++p;
      if (*p == u'\'') {  // '' outside quotes: one quote
        out += u'\'';
        ++p;
        continue;
      }
      for (;;) {
        if (!*p) return false;
        if (*p == u'\'') {
          if (p[1] == u'\'') {
            out += u'\'';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        out += *p++;
      }
      continue;
    }
    bool letter = date ? isDateLetter(c) : isTimeLetter(c);
    if (!letter) {
      out += c;
      ++p;
      continue;
    }
    int run = 0;
    while (*p == c) {
      ++run;
      ++p;
    }
    if (date) expandDate(out, t, c, run);
    else expandTime(out, t, c, run);
  }
  return true;
}

int formatPicture(const SYSTEMTIME* time, const char16_t* picture, char16_t* buffer, int size, bool date,
                  const char16_t* defaultPicture) {
  SYSTEMTIME t = time ? *time : getLocalSystemTime();
  if (date ? !validDate(t) : !validTime(t)) return 0;
  std::u16string out;
  if (!expandPicture(out, t, picture ? picture : defaultPicture, date)) return 0;
  if (!buffer || size <= 0 || out.size() + 1 > static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, out.data(), out.size() * sizeof(char16_t));
  buffer[out.size()] = 0;
  return static_cast<int>(out.size() + 1);
}

// Copies as much of text as fits into size units, terminated.
void copyTruncated(char16_t* buffer, int size, const char16_t* text) {
  if (!buffer || size <= 0) return;
  int i = 0;
  for (; i < size - 1 && text[i]; ++i) buffer[i] = text[i];
  buffer[i] = 0;
}

}  // namespace

SYSTEMTIME getLocalSystemTime() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  SYSTEMTIME t;
  t.wYear = static_cast<uint16_t>(local.tm_year + 1900);
  t.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
  t.wDayOfWeek = static_cast<uint16_t>(local.tm_wday);
  t.wDay = static_cast<uint16_t>(local.tm_mday);
  t.wHour = static_cast<uint16_t>(local.tm_hour);
  t.wMinute = static_cast<uint16_t>(local.tm_min);
  t.wSecond = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  t.wMilliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
  return t;
}

bool systemTimeToFileTime(const SYSTEMTIME& time, FILETIME* out) {
  if (!out || !validDate(time) || !validTime(time)) return false;
  int64_t days = daysSince1601(time.wYear, time.wMonth, time.wDay);
  int64_t ms = ((days * 24 + time.wHour) * 60 + time.wMinute) * 60 + time.wSecond;
  uint64_t ticks = static_cast<uint64_t>(ms) * 10000000u + uint64_t(time.wMilliseconds) * 10000u;
  out->dwLowDateTime = static_cast<uint32_t>(ticks);
  out->dwHighDateTime = static_cast<uint32_t>(ticks >> 32);
  return true;
}

int formatDatePicture(const SYSTEMTIME* time, const char16_t* picture, char16_t* buffer, int size) {
  return formatPicture(time, picture, buffer, size, true, u"dddd, MMMM d, yyyy");
}

int formatTimePicture(const SYSTEMTIME* time, const char16_t* picture, char16_t* buffer, int size) {
  return formatPicture(time, picture, buffer, size, false, u"h:mm:ss tt");
}

StrStoreW& formatDate(StrStoreW& out, const char16_t* format, const SYSTEMTIME* time) {
  char16_t buffer[kFormatBufferSize];
  buffer[0] = 0;
  if (formatDatePicture(time, format, buffer, kFormatBufferSize) == 0) copyTruncated(buffer, kFormatBufferSize, kDateError);
  out.setString(buffer);
  return out;
}

char16_t* formatDateToBuffer(const char16_t* format, char16_t* buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  buffer[0] = 0;
  if (formatDatePicture(nullptr, format, buffer, size) == 0) copyTruncated(buffer, size, kDateError);
  return buffer;
}

StrStoreW& formatTime(StrStoreW& out, const char16_t* format, const SYSTEMTIME* time) {
  char16_t buffer[kFormatBufferSize];
  buffer[0] = 0;
  if (formatTimePicture(time, format, buffer, kFormatBufferSize) == 0) copyTruncated(buffer, kFormatBufferSize, kTimeError);
  out.setString(buffer);
  return out;
}

char16_t* formatTimeToBuffer(const char16_t* format, char16_t* buffer, int size) {
  if (!buffer) return nullptr;
  if (size <= 0) return buffer;
  buffer[0] = 0;
  if (formatTimePicture(nullptr, format, buffer, size) == 0) copyTruncated(buffer, size, kTimeError);
  return buffer;
}

StrStoreW& formatDuration(StrStoreW& out, int milliseconds) {
  const int ms = milliseconds;
  const int rest = ms % 86400000;
  const int hours = rest / 3600000;
  const int rest2 = rest % 3600000;
  const int minutes = rest2 / 60000;
  const float seconds = static_cast<float>(rest2 % 60000) / 1000.0f;

  std::u16string text;
  auto unit = [&text](int count, const char16_t* word) {
    appendNumber(text, count, 1);
    text += pluralizeWord(word, count).view();
    text += u", ";
  };
  if (ms >= 86400000) unit(ms / 86400000, u" day");
  if (rest >= 3600000 || ms >= 86400000) unit(hours, u" hour");
  if (rest2 >= 60000 || rest >= 3600000 || ms >= 86400000) unit(minutes, u" minute");
  char digits[64];
  auto r = std::to_chars(digits, digits + sizeof digits, static_cast<double>(seconds), std::chars_format::fixed, 2);
  text.append(digits, r.ptr);
  text += seconds == 1.0f ? u" second" : u" seconds";
  out.setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
  return out;
}

double daysBetweenSystemTimes(SYSTEMTIME a, SYSTEMTIME b) {
  FILETIME fa, fb;
  if (!systemTimeToFileTime(a, &fa) || !systemTimeToFileTime(b, &fb)) return -1.0;
  const float kUnitsPerDay = 201.16569f;
  return (static_cast<double>(fa.dwHighDateTime) - static_cast<double>(fb.dwHighDateTime)) / kUnitsPerDay;
}

FILETIME* getFileTimeAndSize(FILETIME* out, const char16_t* fileName, uint64_t* size, bool* found) {
  if (!out) return out;
  *out = FILETIME{};
  if (size) *size = 0;
  if (found) *found = true;
  int fd = -1;
  if (fileName) {
    std::string path = filestore_detail::nativePath(fileName);
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    if (found) *found = false;
    return out;
  }
  ::close(fd);
  // Seconds between 1601-01-01 and 1970-01-01.
  const int64_t kEpochDifference = 11644473600LL;
  int64_t ticks = (static_cast<int64_t>(st.st_mtim.tv_sec) + kEpochDifference) * 10000000LL +
                  st.st_mtim.tv_nsec / 100;
  if (ticks < 0) ticks = 0;
  out->dwLowDateTime = static_cast<uint32_t>(static_cast<uint64_t>(ticks));
  out->dwHighDateTime = static_cast<uint32_t>(static_cast<uint64_t>(ticks) >> 32);
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return out;
}
