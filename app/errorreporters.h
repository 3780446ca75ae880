// The small reporters of internal errors (a function that failed, a missing argument, a printing
// error with its advice) and the guarded focus change used across the program.
#pragma once

#include <string>

#include "core/exceptions.h"
#include "core/strstorew.h"

class QWidget;
struct MessageBoxRequest;

// Shows "Orvane error in function or function call for <function>(): <text>" and returns code.
int reportFunctionError(int code, const char16_t* functionName, const char16_t* text);
// kind 1: a needed argument was null; other kinds report an error inside the reporter. Returns code.
int QELError(int code, const char16_t* functionName, int kind);
// Appends the printing error's message to text; for a missing default printer also puts advice into
// the request's footer and returns false. True when no advice was added (also for an empty message).
bool reportPrinterError(const std::u16string& message, StrStoreW* text, MessageBoxRequest* request);
bool reportPrinterError(const Exception& exception, StrStoreW* text, MessageBoxRequest* request);
// Gives control the focus when that is safe: not during start-up or shutdown, and only a visible,
// enabled control that takes the focus. True when it was given.
bool trySetActiveControl(QWidget* form, QWidget* control);
