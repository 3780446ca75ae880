// The job's user-function events: the dispatcher that runs an event's functions under the script
// lock, the per-job cache of the events' function indexes, and the two filter events that may
// veto a target ("onTargetCanAdd") or a link ("onLinkCanLinkCheck"); and the credential lookup of
// the link walk, and the answers of the job's own downloads for the links to its targets.
#include "batch/batchjob.h"
#include "batch/linkoptions.h"
#include "document/webrequest.h"
#include "platform/utf8text.h"
#include "script/programstore.h"
#include "script/symboltable.h"

namespace {

bool matchesList(const StringArrayStoreW& list, const StrStoreW& text) {
  return list.findMatchingPattern(&text, nullptr);
}

// The default answer of a filter event: allowed by the limiting list (when it has items) and not
// excluded.
bool defaultAnswer(const StringArrayStoreW& limit, const StringArrayStoreW& exclude, const StrStoreW& text) {
  return (limit.inarray == 0 || matchesList(limit, text)) && !matchesList(exclude, text);
}

}  // namespace

void setEventStringVariable(InterpreterW& interpreter, const char16_t* name, std::u16string_view text) {
  VariableStore& value = interpreter.globals.getOrAddValue(name, static_cast<uint32_t>(qzStrLen(name)))->value;
  if (value.type != VariableStore::typeString) value.setType(VariableStore::typeString);
  value.setUnicodeStringValue(text);
}

void setEventIntVariable(InterpreterW& interpreter, const char16_t* name, int32_t number) {
  interpreter.globals.getOrAddValue(name, static_cast<uint32_t>(qzStrLen(name)))->value.setInteger(number);
}

bool readEventAnswer(InterpreterW& interpreter, const char16_t* name) {
  SymbolEntry* entry = interpreter.globals.findValue(name, static_cast<uint32_t>(qzStrLen(name)));
  return !entry || readAnswerNumber(entry->value) != 0;
}

int32_t BatchJob::cachedEventIndex(JobEventSlot slot, const char16_t* name) {
  std::atomic<int32_t>& cached = eventFunctionIndex[slot];
  int32_t index = cached.load();
  if (index != -2) return index;
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  index = cached.load();
  if (index == -2) {
    index = interpreter.program ? interpreter.program->findFunction(name, 0) : -1;
    if (index < 0) index = -1;
    cached.store(index);
  }
  return index;
}

bool BatchJob::runEventFunction(const char16_t* eventName, int functionIndex,
                                           BatchTarget* currentTarget, unsigned flags) {
  if (!userFunctionsActive.load()) return false;
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  clearErrorRecord(scriptError);
  if (!(flags & 0x01)) scriptCurrentTarget = currentTarget;
  const std::u16string_view name(eventName ? eventName : u"");
  try {
    interpreter.executeFunction(eventResult, scriptError, name, functionIndex,
                                (flags & InterpreterW::fnLogCall) | InterpreterW::fnMissingIsNoError |
                                    InterpreterW::fnKeepErrors);
  } catch (const Exception&) {
    // The interpreter's own failures pass on to the firer, which logs them for its target.
    throw;
  } catch (const std::exception& e) {
    // Anything else (the interpreter records running out of memory itself): the run goes on, with
    // the failure logged against the target the event was fired for.
    reportEventFailure(eventName, currentTarget, e.what());
    return false;
  } catch (...) {
    reportEventFailure(eventName, currentTarget, "unknown exception");
    return false;
  }
  if (scriptError.isSet) {
    reportUserFunctionError(eventName, nullptr);
    return false;
  }
  return true;
}

void BatchJob::reportEventFailure(const char16_t* eventName, const BatchTarget* target, const char* what) {
  StrStoreW line(u"An error occurred in the ");
  if (eventName) line += eventName;
  line += u"() user function";
  if (target) {
    line += u" for the target ";
    line += target->text;
  }
  line += u": ";
  line += StrStoreW(orvane::platform::utf8ToUtf16(what ? what : ""));
  addJobMessage(1, line.c_str(), 0x02);
}

bool BatchJob::fireUserEventLocked(const char16_t* eventName, int functionIndex,
                                              BatchTarget* currentTarget, unsigned flags) {
  if (!userFunctionsActive.load()) return false;
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  return runEventFunction(eventName, functionIndex, currentTarget, flags);
}

bool BatchJob::fireTargetCanAdd(const StrStoreW& target) {
  const bool add = defaultAnswer(targetLimitStrings, targetExcludeStrings, target);
  const int32_t index = cachedEventIndex(kEventTargetCanAdd, u"onTargetCanAdd");
  if (index < 0) return add;
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  setEventStringVariable(interpreter, u"otca_target", target.view());
  setEventIntVariable(interpreter, u"otca_add", add ? 1 : 0);
  if (!userFunctionsActive.load()) return add;
  if (!runEventFunction(u"onTargetCanAdd", index, nullptr, 0)) return add;
  return readEventAnswer(interpreter, u"otca_add");
}

bool BatchJob::fireLinkCanLinkCheck(EditorLinkStore* link) {
  if (!link) return false;
  bool check = defaultAnswer(linkLimitStrings, linkExcludeStrings, link->text);
  const int32_t index = cachedEventIndex(kEventLinkCanLinkCheck, u"onLinkCanLinkCheck");
  if (index >= 0) {
    std::lock_guard<std::recursive_mutex> hold(scriptLock);
    if (SymbolEntry* options = interpreter.globals.findValue(u"olclc", 5)) options->value.setUndefined();
    setEventStringVariable(interpreter, u"olclc_link", link->text.view());
    setEventIntVariable(interpreter, u"olclc_check", check ? 1 : 0);
    if (userFunctionsActive.load() && runEventFunction(u"onLinkCanLinkCheck", index, nullptr, 0)) {
      check = readEventAnswer(interpreter, u"olclc_check");
      if (check) {
        SymbolEntry* options = interpreter.globals.findValue(u"olclc", 5);
        if (options && options->value.isArray())
          link->setOptions(std::make_unique<VariableLinkOptions>(options->value));
        else
          link->setOptions(nullptr);
      }
    }
  }
  if (!check) return false;
  link->flags |= EditorLinkStore::kVetoed;  // chosen for checking
  return true;
}

const LinkCredentialEntry* BatchJob::findCredentialEntry(const EditorLinkStore* link) {
  return link ? findCredentialEntry(link->text) : nullptr;
}

std::u16string BatchJob::answerKeyOf(std::u16string_view address) const {
  return TargetLinkAnswers::keyOf(address, isCaseInsensitiveTarget(StrStoreW(address)));
}

bool BatchJob::answersLinkItself(EditorLinkStore* link) {
  // A link with options of its own (a user agent the user function chose) is requested as they say.
  if (!link || link->isLocal || link->options) return false;
  return targetLinkAnswers.claim(answerKeyOf(link->text.view()), link);
}

void BatchJob::noteUrlTarget(const BatchTarget& target) {
  if ((target.flags & BatchTarget::kKindMask) != BatchTarget::kUrl) return;
  if (target.requestOptions && target.requestOptions->sendStream) return;  // a POST answers for no link
  targetLinkAnswers.noteTarget(answerKeyOf(target.text.view()));
}
