// The texts of the Tags menu's Insert Time/Date items: a date, a time or both from picture strings
// (the engine's template-tool pictures or fixed ones), and the captions that show each item's text
// as it would be inserted now. The clock can be replaced, so that tests see fixed times.
#pragma once

#include <functional>
#include <string>

#include "core/datetimetext.h"
#include "core/strstorew.h"

// The local time source; empty: the system's.
using LocalClock = std::function<SYSTEMTIME()>;

// out = the date in datePicture, one space, the time in timePicture (null pictures: the default
// forms); each part reads the clock when it is formatted.
StrStoreW& formatDateThenTime(StrStoreW& out, const char16_t* datePicture, const char16_t* timePicture,
                              const LocalClock& clock = {});
// The time first, one space, then the date.
StrStoreW& formatTimeThenDate(StrStoreW& out, const char16_t* timePicture, const char16_t* datePicture,
                              const LocalClock& clock = {});

// One insertion item of the submenu.
struct DateTimeStampItem {
  enum Order { kDate, kTime, kDateThenTime, kTimeThenDate };
  const char* name;           // the item's object name
  const char* designCaption;  // shown until the submenu first opens
  const char* label;          // after the quoted sample; null: the sample alone
  Order order;
  bool enginePictures;          // the engine's pictures (fetched at each use), else the fixed ones
  const char16_t* datePicture;  // fixed pictures
  const char16_t* timePicture;
};

// The eight insertion items in menu order.
extern const DateTimeStampItem kDateTimeStampItems[8];

// The text an item inserts now; engineDate and engineTime are the engine's pictures (null: the
// default forms) and are used only by the items that take them.
std::u16string dateTimeStampText(const DateTimeStampItem& item, const char16_t* engineDate,
                                 const char16_t* engineTime, const LocalClock& clock = {});
// The caption that shows the sample: the sample between double quotes, then " \t" and the label.
std::u16string dateTimeStampCaption(const DateTimeStampItem& item, const std::u16string& sample);
