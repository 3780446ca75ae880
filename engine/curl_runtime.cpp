// libcurl, loaded when it is first used: the engine's link checker and its version questions are the only
// users, and a process that only validates pages should not pay for loading libcurl and the twenty-odd
// libraries behind it (TLS, Kerberos, LDAP, SSH) when it loads the engine. The libcurl functions the
// engine calls are defined here (hidden, as all of the engine but its entry points) with libcurl's
// own names and signatures, and pass each call on to the library's function. Without libcurl,
// curl_easy_init answers null (a check then fails as a transfer that could not start) and
// curl_version_info answers null.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {

struct Curl {
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_reset) easyReset = nullptr;
  decltype(&curl_easy_perform) easyPerform = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
  decltype(&curl_version_info) versionInfo = nullptr;
  bool loaded = false;
};

template <class Fn>
bool bind(void* module, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(dlsym(module, name));
  return *out != nullptr;
}

// Loaded once, on the first call from any thread; never unloaded.
const Curl& curl() {
  static const Curl c = [] {
    Curl v;
    void* module = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!module) return v;
    v.loaded = bind(module, "curl_easy_init", &v.easyInit) && bind(module, "curl_easy_cleanup", &v.easyCleanup) &&
               bind(module, "curl_easy_reset", &v.easyReset) && bind(module, "curl_easy_perform", &v.easyPerform) &&
               bind(module, "curl_easy_setopt", &v.easySetopt) && bind(module, "curl_easy_getinfo", &v.easyGetinfo) &&
               bind(module, "curl_easy_strerror", &v.easyStrerror) && bind(module, "curl_slist_append", &v.slistAppend) &&
               bind(module, "curl_slist_free_all", &v.slistFreeAll) && bind(module, "curl_version_info", &v.versionInfo);
    if (!v.loaded) v = Curl{};
    return v;
  }();
  return c;
}

}  // namespace

extern "C" {

CURL* curl_easy_init() { return curl().loaded ? curl().easyInit() : nullptr; }

// The functions below take a handle or list that only a loaded libcurl can have made.
void curl_easy_cleanup(CURL* handle) {
  if (handle) curl().easyCleanup(handle);
}

void curl_easy_reset(CURL* handle) { curl().easyReset(handle); }

CURLcode curl_easy_perform(CURL* handle) { return curl().easyPerform(handle); }

// The option's number says the type of its one argument, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  va_list args;
  va_start(args, option);
  CURLcode code;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    code = curl().easySetopt(handle, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    code = curl().easySetopt(handle, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    using AnyFunction = void (*)();
    code = curl().easySetopt(handle, option, va_arg(args, AnyFunction));
  } else if (option < CURLOPTTYPE_BLOB) {
    code = curl().easySetopt(handle, option, va_arg(args, curl_off_t));
  } else {
    code = curl().easySetopt(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return code;
}

// Every kind of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return curl().easyGetinfo(handle, info, out);
}

const char* curl_easy_strerror(CURLcode code) {
  return curl().loaded ? curl().easyStrerror(code) : "libcurl could not be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return curl().loaded ? curl().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (list) curl().slistFreeAll(list);
}

curl_version_info_data* curl_version_info(CURLversion version) {
  return curl().loaded ? curl().versionInfo(version) : nullptr;
}

}  // extern "C"
