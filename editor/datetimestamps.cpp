#include "editor/datetimestamps.h"

namespace {

constexpr const char16_t* kMonthDayYear = u"M'/'d'/'yyyy";
constexpr const char16_t* kFullNames = u"dddd',' MMMM d',' yyyy";
constexpr const char16_t* kClock12 = u"h':'mm':'ss tt";

std::u16string datePart(const char16_t* picture, const LocalClock& clock) {
  StrStoreW out;
  if (clock) {
    const SYSTEMTIME now = clock();
    formatDate(out, picture, &now);
  } else {
    formatDate(out, picture, nullptr);
  }
  return std::u16string(out.view());
}

std::u16string timePart(const char16_t* picture, const LocalClock& clock) {
  StrStoreW out;
  if (clock) {
    const SYSTEMTIME now = clock();
    formatTime(out, picture, &now);
  } else {
    formatTime(out, picture, nullptr);
  }
  return std::u16string(out.view());
}

}  // namespace

const DateTimeStampItem kDateTimeStampItems[8] = {
    {"TagsDateTimeDate", "Date Only", "(&Date Only)", DateTimeStampItem::kDate, true, nullptr, nullptr},
    {"TagsDateTimeTime", "Time Only", "(&Time Only)", DateTimeStampItem::kTime, true, nullptr, nullptr},
    {"TagsDateTimeDateTime", "Date then Time", "(D&ate then Time)", DateTimeStampItem::kDateThenTime, true,
     nullptr, nullptr},
    {"TagsDateTimeTimeDate", "Time then Date", "(Ti&me then Date)", DateTimeStampItem::kTimeThenDate, true,
     nullptr, nullptr},
    {"TagsDateTimeDate2", "Month/Day/Year", "(Month/Day/Year)", DateTimeStampItem::kDate, false,
     kMonthDayYear, nullptr},
    {"TagsDateTimeDate3", "Date with Full Names", "(Date with Full Names)", DateTimeStampItem::kDate, false,
     kFullNames, nullptr},
    {"TagsDateTimeDateTime2", "Month/Day/Year Time", "(Month/Day/Year Time)",
     DateTimeStampItem::kDateThenTime, false, kMonthDayYear, kClock12},
    {"TagsDateTimeDateTime3", "Date (full names) Time", nullptr, DateTimeStampItem::kDateThenTime, false,
     kFullNames, kClock12},
};

StrStoreW& formatDateThenTime(StrStoreW& out, const char16_t* datePicture, const char16_t* timePicture,
                              const LocalClock& clock) {
  const std::u16string text = datePart(datePicture, clock) + u" " + timePart(timePicture, clock);
  out.setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
  return out;
}

StrStoreW& formatTimeThenDate(StrStoreW& out, const char16_t* timePicture, const char16_t* datePicture,
                              const LocalClock& clock) {
  const std::u16string text = timePart(timePicture, clock) + u" " + datePart(datePicture, clock);
  out.setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
  return out;
}

std::u16string dateTimeStampText(const DateTimeStampItem& item, const char16_t* engineDate,
                                 const char16_t* engineTime, const LocalClock& clock) {
  const char16_t* date = item.enginePictures ? engineDate : item.datePicture;
  const char16_t* time = item.enginePictures ? engineTime : item.timePicture;
  StrStoreW out;
  switch (item.order) {
    case DateTimeStampItem::kDate:
      return datePart(date, clock);
    case DateTimeStampItem::kTime:
      return timePart(time, clock);
    case DateTimeStampItem::kDateThenTime:
      formatDateThenTime(out, date, time, clock);
      break;
    case DateTimeStampItem::kTimeThenDate:
      formatTimeThenDate(out, time, date, clock);
      break;
  }
  return std::u16string(out.view());
}

std::u16string dateTimeStampCaption(const DateTimeStampItem& item, const std::u16string& sample) {
  std::u16string caption = u"\"" + sample + u"\"";
  if (item.label) {
    caption += u" \t";
    for (const char* p = item.label; *p; ++p) caption += char16_t(*p);
  }
  return caption;
}
