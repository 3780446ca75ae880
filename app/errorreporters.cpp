#include "app/errorreporters.h"

#include <QCoreApplication>
#include <QWidget>

#include "app/editorapplication.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"

int reportFunctionError(int code, const char16_t* functionName, const char16_t* text) {
  StrStoreW content(u"Orvane error in function or function call for ");
  if (functionName) content += functionName;
  content += u"(): ";
  if (text) content += text;
  showMessageBox(nullptr, content.c_str(), u"Orvane Error", mb::kErrorBox,
                 u"Error in function or function call.", nullptr);
  return code;
}

int QELError(int code, const char16_t* functionName, int kind) {
  if (kind == 1) return reportFunctionError(code, functionName, u"NULL passed for needed parameter");
  return reportFunctionError(code, u"QELError", u"internal error in QELError(); an error generated another error");
}

bool reportPrinterError(const std::u16string& message, StrStoreW* text, MessageBoxRequest* request) {
  if (message.empty()) return true;
  if (text) {
    *text += u"\n\nError: ";
    *text += message.c_str();
  }
  if (StrStoreW(message).equalsNoCase(u"Invalid (or not set) default system printer")) {
    if (request) {
      if (!request->footerText) request->footerText = new StrStoreW(0, size_t(0));
      request->footerText->setString(
          u"Please make sure that at least one printer has been added (installed) and that a default printer has "
          u"been set.");
      request->footerIcon = MessageBoxRequest::kFooterInformation;
    }
    return false;
  }
  return true;
}

bool reportPrinterError(const Exception& exception, StrStoreW* text, MessageBoxRequest* request) {
  return reportPrinterError(exception.message(), text, request);
}

bool trySetActiveControl(QWidget* form, QWidget* control) {
  if (!form || !control) return false;
  EditorApplication* app = editorApplication;
  if (!app || !app->engineState) return false;
  RuntimeState* state = app->engineState;
  if (state->shuttingDown.load() || QCoreApplication::closingDown()) return false;
  if (state->hasStateFlags(RuntimeState::kStartingUp)) return false;
  if (!control->isVisible() || !control->isEnabled() || control->focusPolicy() == Qt::NoFocus) return false;
  try {
    control->setFocus();
  } catch (...) {
    // A failing focus change is not worth more than the focus itself.
  }
  return true;
}
