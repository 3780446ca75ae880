// Date and time pictures, durations, day differences and file times.
#include "core/datetimetext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "tests/support/testsupport.h"

namespace {

SYSTEMTIME at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  SYSTEMTIME t;
  t.wYear = static_cast<uint16_t>(y);
  t.wMonth = static_cast<uint16_t>(mo);
  t.wDay = static_cast<uint16_t>(d);
  t.wHour = static_cast<uint16_t>(h);
  t.wMinute = static_cast<uint16_t>(mi);
  t.wSecond = static_cast<uint16_t>(s);
  return t;
}

std::u16string date(const char16_t* picture, const SYSTEMTIME& t) {
  StrStoreW out;
  return formatDate(out, picture, &t).toU16String();
}

std::u16string time(const char16_t* picture, const SYSTEMTIME& t) {
  StrStoreW out;
  return formatTime(out, picture, &t).toU16String();
}

TEST(DateTimeText, DatePictures) {
  const SYSTEMTIME t = at(2009, 3, 5, 14, 7, 9);  // a Thursday
  struct Case {
    const char16_t* picture;
    const char16_t* expected;
  } cases[] = {
      {nullptr, u"Thursday, March 5, 2009"},
      {u"M'/'d'/'yyyy", u"3/5/2009"},
      {u"dddd',' MMMM d',' yyyy", u"Thursday, March 5, 2009"},
      {u"ddd',' MMM dd yy", u"Thu, Mar 05 09"},
      {u"MM-dd y", u"03-05 9"},
      {u"'it''s' d hh:mm", u"it's 5 hh:mm"},  // time letters are plain text in a date
      {u"gg yyyyy", u"A.D. 2009"},
  };
  for (const auto& c : cases) EXPECT_EQ(date(c.picture, t), c.expected);
  EXPECT_EQ(date(nullptr, at(2000, 2, 29)), u"Tuesday, February 29, 2000");
  EXPECT_EQ(date(nullptr, at(1601, 1, 1)), u"Monday, January 1, 1601");
}

TEST(DateTimeText, TimePictures) {
  struct Case {
    SYSTEMTIME t;
    const char16_t* picture;
    const char16_t* expected;
  } cases[] = {
      {at(2009, 3, 5, 14, 7, 9), nullptr, u"2:07:09 PM"},
      {at(2009, 3, 5, 0, 7, 9), u"hh':'mm':'ss tt", u"12:07:09 AM"},
      {at(2009, 3, 5, 9, 5, 3), u"H:m:s t", u"9:5:3 A"},
      {at(2009, 3, 5, 21, 5, 3), u"HH.mm dd", u"21.05 dd"},
  };
  for (const auto& c : cases) EXPECT_EQ(time(c.picture, c.t), c.expected);
}

TEST(DateTimeText, FailuresGiveTheFixedTexts) {
  EXPECT_EQ(date(u"'open", at(2009, 3, 5)), u"error getting date or in date format");
  EXPECT_EQ(date(nullptr, at(2009, 2, 29)), u"error getting date or in date format");
  EXPECT_EQ(time(u"h 'x", at(2009, 3, 5)), u"error getting time or in time format");
  EXPECT_EQ(time(nullptr, at(2009, 3, 5, 24)), u"error getting time or in time format");
  std::u16string longPicture(300, u'x');
  EXPECT_EQ(date(longPicture.c_str(), at(2009, 3, 5)), u"error getting date or in date format");
}

TEST(DateTimeText, BufferFormsNeverWritePastTheirSize) {
  char16_t buffer[64];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  formatDateToBuffer(u"yyyy", buffer, 5);
  EXPECT_EQ(std::u16string(buffer).size(), 4u);
  // Too small for the date: the message is cut to the size, and nothing after it is touched.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(formatDateToBuffer(u"yyyy", buffer, 3), buffer);
  EXPECT_EQ(std::u16string(buffer), u"er");
  EXPECT_EQ(buffer[3], u'#');
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  formatTimeToBuffer(u"'bad", buffer, 64);
  EXPECT_EQ(std::u16string(buffer), u"error getting time or in time format");
  EXPECT_EQ(formatTimeToBuffer(nullptr, nullptr, 10), nullptr);
  buffer[0] = u'#';
  formatDateToBuffer(nullptr, buffer, 0);
  EXPECT_EQ(buffer[0], u'#');
}

TEST(DateTimeText, Durations) {
  // A locale with a decimal comma must not change the text.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  struct Case {
    int ms;
    const char16_t* expected;
  } cases[] = {
      {0, u"0.00 seconds"},
      {1000, u"1.00 second"},
      {1500, u"1.50 seconds"},
      {59999, u"60.00 seconds"},
      {61000, u"1 minute, 1.00 second"},
      {3600000, u"1 hour, 0 minutes, 0.00 seconds"},
      {90061000, u"1 day, 1 hour, 1 minute, 1.00 second"},
      {172800000, u"2 days, 0 hours, 0 minutes, 0.00 seconds"},
      {-1000, u"-1.00 seconds"},
  };
  for (const auto& c : cases) {
    StrStoreW out(u"stale");
    EXPECT_EQ(formatDuration(out, c.ms).toU16String(), c.expected) << c.ms;
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(DateTimeText, DaysBetween) {
  EXPECT_NEAR(daysBetweenSystemTimes(at(2020, 3, 2, 12), at(2020, 3, 1, 12)), 1.0, 0.01);
  EXPECT_NEAR(daysBetweenSystemTimes(at(2020, 3, 1, 12), at(2020, 3, 2, 12)), -1.0, 0.01);
  EXPECT_EQ(daysBetweenSystemTimes(at(2020, 3, 1), at(2020, 3, 1)), 0.0);
  EXPECT_NEAR(daysBetweenSystemTimes(at(2021, 1, 1), at(2020, 1, 1)), 366.0, 0.01);
  EXPECT_EQ(daysBetweenSystemTimes(at(2020, 13, 1), at(2020, 3, 1)), -1.0);
}

TEST(DateTimeText, FileTimeAndSize) {
  orvane::test::TempDir dir;
  orvane::test::writeFileBytes(dir / "ten.txt", "0123456789");
  FILETIME ft;
  uint64_t size = 0;
  bool found = false;
  std::string name = (dir / "ten.txt").string();
  std::u16string wideName(name.begin(), name.end());
  getFileTimeAndSize(&ft, wideName.c_str(), &size, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(size, 10u);
  // The write time is recent: within a day of now.
  FILETIME now;
  ASSERT_TRUE(systemTimeToFileTime(getLocalSystemTime(), &now));
  EXPECT_GT(ft.dwHighDateTime, now.dwHighDateTime - 402u);

  getFileTimeAndSize(&ft, u"/no/such/file", &size, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(ft.dwHighDateTime, 0u);
  EXPECT_EQ(ft.dwLowDateTime, 0u);
  EXPECT_EQ(size, 0u);
}

}  // namespace
