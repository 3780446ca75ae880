#include "web/openfromwebhistories.h"

#include <memory>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "core/httpdefaults.h"
#include "core/registrykeychain.h"
#include "platform/registry.h"

namespace {

// Lists of default agents: a stored history is compared against these texts, so they stay as
// they were first shipped.
constexpr const char16_t* kDefaultAgents[] = {
    u"Mozilla/2.0 (compatible)",
    u"Mozilla/3.0 (compatible)",
    u"Mozilla/4.0 (compatible)",
    u"Mozilla/4.5 (compatible)",
    u"Mozilla/4.7 [en]",
    u"Mozilla/5.0 (compatible)",
    u"Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.7.7) Gecko/20050414 Firefox/1.0.3",
    u"Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.0.4) Gecko/20060508 Firefox/1.5.0.4",
    u"Mozilla/5.0 (Windows NT 6.2; WOW64; rv:10.0.2) Gecko/20100101 Firefox/10.0.2",
    u"Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/535.11 (KHTML, like Gecko) Chrome/17.0.963.78 Safari/535.11",
    u"Mozilla/4.0 (compatible; MSIE 5.0; Windows XP) Opera 6.05  [en]",
    u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; en) Opera 8.54",
    u"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; en) Opera 8.54",
    u"Opera/9.80 (Windows NT 6.1; U; en) Presto/2.10.229 Version/11.60",
    u"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; Trident/4.0)",
    u"Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)",
    u"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; WOW64; Trident/6.0)",
    u"Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko",
    u"Mozilla/5.0 (Linux; Android 5.0.2; VS980 4G Build/LRX22G) AppleWebKit/537.36 (KHTML, like Gecko) "
    u"Chrome/42.0.2311.109 Mobile Safari/537.36",
    u"Mozilla/5.0 (iPod touch; CPU iPhone OS 8_2 like Mac OS X) AppleWebKit/600.1.4 (KHTML, like Gecko) "
    u"Version/8.0 Mobile/12D508 Safari/600.1.4",
    u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/42.0.2311.135 "
    u"Safari/537.36 Edge/12.10240",
    u"Mozilla/2.0 (compatible; MSIE 3.02; Windows CE; 240x320)",
};

// The newer default agents, by the version below which a stored history receives them.
struct AgentGroup {
  int32_t limit;
  std::initializer_list<const char16_t*> agents;
};

const AgentGroup kMergedAgentGroups[] = {
    {90230,
     {u"(not specified)",
      u"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; WOW64; Trident/4.0; SLCC1; .NET CLR 2.0.50727; Media "
      u"Center PC 5.0; .NET CLR 3.5.30729; .NET CLR 3.0.30729)"}},
    {110110,
     {u"Mozilla/5.0 (Windows NT 6.2; WOW64; rv:10.0.2) Gecko/20100101 Firefox/10.0.2",
      u"Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/535.11 (KHTML, like Gecko) Chrome/17.0.963.78 "
      u"Safari/535.11",
      u"Opera/9.80 (Windows NT 6.1; U; en) Presto/2.10.229 Version/11.60",
      u"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; Trident/4.0)",
      u"Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)",
      u"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; WOW64; Trident/6.0)"}},
    {131029,
     {u"Mozilla/5.0 (Windows NT 6.3; WOW64; rv:24.0) Gecko/20100101 Firefox/24.0",
      u"Mozilla/5.0 (Windows NT 6.3; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/30.0.1599.101 "
      u"Safari/537.36",
      u"Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko",
      u"Mozilla/5.0 (iPad; CPU OS 6_1_3 like Mac OS X) AppleWebKit/536.26 (KHTML, like Gecko) Version/6.0 "
      u"Mobile/10B329 Safari/8536.25",
      u"Mozilla/5.0 (Linux; Android 4.3; Nexus 7 Build/JSS15R) AppleWebKit/537.36 (KHTML, like Gecko) "
      u"Chrome/30.0.1599.92 Safari/537.36",
      u"Mozilla/5.0 (Windows NT 6.3; ARM; Trident/7.0; Touch; rv:11.0) like Gecko"}},
    {150209,
     {u"Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko",
      u"Mozilla/5.0 (Linux; Android 5.0.2; VS980 4G Build/LRX22G) AppleWebKit/537.36 (KHTML, like Gecko) "
      u"Chrome/42.0.2311.109 Mobile Safari/537.36",
      u"Mozilla/5.0 (iPod touch; CPU iPhone OS 8_2 like Mac OS X) AppleWebKit/600.1.4 (KHTML, like Gecko) "
      u"Version/8.0 Mobile/12D508 Safari/600.1.4"}},
    {159900,
     {u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/46.0.2486.0 "
      u"Safari/537.36 Edge/13.10586"}},
    {169900,
     {u"Mozilla/5.0 (Linux; Android 6.0; VS986 Build/MRA58K) AppleWebKit/537.36 (KHTML, like Gecko) "
      u"Chrome/53.0.2785.124 Mobile Safari/537.36",
      u"Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/54.0.2840.59 "
      u"Safari/537.36",
      u"Mozilla/5.0 (Linux; Android 6.0.1; Nexus 7 Build/MOB30X) AppleWebKit/537.36 (KHTML, like Gecko) "
      u"Chrome/53.0.2785.124 Safari/537.36",
      u"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_11_6) AppleWebKit/602.1.50 (KHTML, like Gecko) Version/10.0 "
      u"Safari/602.1.50",
      u"Mozilla/5.0 (iPad; CPU OS 10_0_2 like Mac OS X) AppleWebKit/601.1 (KHTML, like Gecko) CriOS/53.0.2785.109 "
      u"Mobile/14A456 Safari/601.1.46",
      u"Mozilla/5.0 (iPad; CPU OS 10_0_2 like Mac OS X) AppleWebKit/602.1.50 (KHTML, like Gecko) Version/10.0 "
      u"Mobile/14A456 Safari/602.1"}},
};

// Added each at the front, which leaves "(not specified)" first and "de" last.
constexpr const char16_t* kDefaultAcceptLanguages[] = {u"de", u"en", u"en-ca", u"en-gb", u"en-us", u"es",
                                                       u"it", u"ja",  u"fr",    u"pt",    u"(not specified)"};

constexpr unsigned kScrambledValues = 0x4;

bool add(StringArrayStoreW& history, const char16_t* text, unsigned manner) {
  return history.addStringEx2(text, StringArrayStoreW::kPtrText, nullptr, manner);
}

bool save(StringArrayStoreW& history, WebHistory which, RegistryKeyChain* chain) {
  return history.saveToRegistry(chain, HKEY_CURRENT_USER, webHistoryKey(which), -1,
                                webHistoryIsSecret(which) ? kScrambledValues : 0);
}

// A key that is not there counts as deleted.
bool deleteKeyOrMissing(RegistryKeyChain& chain, const char16_t* key) {
  try {
    if (!chain.keyExists(key)) return true;
  } catch (const ERegistryException&) {
    return false;
  }
  return chain.deleteKey(key);
}

}  // namespace

const char16_t* webHistoryKey(WebHistory history) {
  switch (history) {
    case WebHistory::Addresses:
      return u"Software\\Kestrune\\Tarnwick v4\\Editor\\OpenFromWeb";
    case WebHistory::Agents:
      return u"Software\\Kestrune\\Tarnwick v4\\Editor\\OpenFromWebAgents";
    case WebHistory::PostData:
      return u"Software\\Kestrune\\Tarnwick v4\\Editor\\OpenFromWebPOSTData";
    case WebHistory::AcceptLanguages:
      return u"Software\\Kestrune\\Tarnwick v4\\Editor\\OpenFromWebAcceptLanguages";
    case WebHistory::Usernames:
      return u"Software\\Kestrune\\Tarnwick v4\\Editor\\OpenFromWebUsernames";
    case WebHistory::Passwords:
      return u"Software\\Kestrune\\Tarnwick v4\\Editor\\OpenFromWebPasswords";
  }
  return u"";
}

bool webHistoryIsSecret(WebHistory history) {
  return history == WebHistory::Usernames || history == WebHistory::Passwords;
}

StringArrayStoreW& webHistoryOf(EditorSettings& settings, WebHistory history) {
  switch (history) {
    case WebHistory::Addresses:
      return settings.OpenFromWeb;
    case WebHistory::Agents:
      return settings.OpenFromWebAgents;
    case WebHistory::PostData:
      return settings.OpenFromWebPOSTData;
    case WebHistory::AcceptLanguages:
      return settings.OpenFromWebAcceptLanguages;
    case WebHistory::Usernames:
      return settings.OpenFromWebUsernames;
    case WebHistory::Passwords:
      break;
  }
  return settings.OpenFromWebPasswords;
}

bool loadWebHistories(EditorSettings& settings, RegistryKeyChain* chain) {
  if (!chain) return false;
  // What the loads write back and the merged agents go to the store in one write.
  orvane::platform::RegistryWriteBatch oneWrite;
  bool ok = true;
  for (WebHistory which : kWebHistories)
    ok &= webHistoryOf(settings, which)
              .loadFromRegistry(chain, HKEY_CURRENT_USER, webHistoryKey(which), -1,
                                webHistoryIsSecret(which) ? kScrambledValues : 0);

  StringArrayStoreW& languages = settings.OpenFromWebAcceptLanguages;
  if (languages.inarray == 0) {
    for (const char16_t* language : kDefaultAcceptLanguages) add(languages, language, kAddDefault);
    languages.version = kAcceptLanguagesVersion;
  }

  StringArrayStoreW& agents = settings.OpenFromWebAgents;
  if (agents.inarray == 0) {
    for (const char16_t* agent : kDefaultAgents) add(agents, agent, kAddDefault);
    StrStoreW own;
    getUserAgentText(own, 3);
    add(agents, own.c_str(), kAddDefault);
  }

  StringArrayStoreW& posts = settings.OpenFromWebPOSTData;
  if (posts.inarray == 0) {
    add(posts, u"(none)", kAddDefault);
    posts.version = kPostDataVersion;
  }

  ok &= mergeNewerDefaultAgents(agents, chain);
  return oneWrite.commit() && ok;
}

bool mergeNewerDefaultAgents(StringArrayStoreW& agents, RegistryKeyChain* chain) {
  const int32_t v = agents.version;
  if (v >= kAgentsMergedVersion) return true;
  bool ok = true;
  if (agents.maxCount != -1) {
    // Room for the groups that bring agents the defaults lack; the count is taken as unsigned, so
    // a maximum too small for the room asked cuts nothing.
    int32_t keep = agents.maxCount;
    if (v < 159900) keep -= 1;
    if (v < 150209) keep -= 3;
    if (v < 131029) keep -= 6;
    if (v < 90230) keep -= 2;
    ok &= agents.truncate(static_cast<unsigned>(keep)) >= 0;
  }
  for (const AgentGroup& group : kMergedAgentGroups)
    if (v < group.limit)
      for (const char16_t* agent : group.agents) ok &= add(agents, agent, kAddMergedAgent);
  agents.version = kAgentsMergedVersion;
  ok &= save(agents, WebHistory::Agents, chain);
  return ok;
}

bool rememberWebHistoryEntry(EditorSettings& settings, WebHistory history, const StrStoreW& text,
                             RegistryKeyChain* chain) {
  StringArrayStoreW& list = webHistoryOf(settings, history);
  bool added = list.addStringEx2(&text, StringArrayStoreW::kPtrStore, nullptr, kAddRemembered);
  save(list, history, chain);
  return added;
}

bool saveWebHistory(EditorSettings& settings, WebHistory history, RegistryKeyChain* chain) {
  return save(webHistoryOf(settings, history), history, chain);
}

bool deleteOpenFromWebCredentials(RegistryKeyChain* chain, QWidget* owner, int selector, unsigned flags) {
  if (!chain) return false;
  chain->reset(false);
  chain->registry->setRootKey(HKEY_CURRENT_USER);
  bool ok = true;
  if (selector == 1) ok &= deleteKeyOrMissing(*chain, webHistoryKey(WebHistory::Usernames));
  if (selector == 1 || selector == 2) ok &= deleteKeyOrMissing(*chain, webHistoryKey(WebHistory::Passwords));
  ok &= chain->closeKey();

  if ((flags & 0x1) && selector == 1) {
    MessageBoxRequest request;
    request.ownerWindow = owner;
    request.useOwnerWindow = 1;
    if (ok)
      showMessageBox(nullptr, u"The username and password registry keys have been deleted successfully.",
                     u"Orvane: Success", mb::kInformationBox, u"Success!", &request);
    else
      showMessageBox(nullptr, u"An error occurred deleting the username and password registry keys.",
                     u"Orvane: Error Occurred", mb::kErrorBox, u"Delete failed.", &request);
  }
  return ok;
}

bool deleteOpenFromWebCredentials(QWidget* owner, int selector, unsigned flags) {
  std::unique_ptr<RegistryKeyChain> own;
  RegistryKeyChain* chain = editorApplication && editorApplication->registry ? editorApplication->registry : nullptr;
  if (!chain) {
    own = std::make_unique<RegistryKeyChain>(false);
    chain = own.get();
  }
  return deleteOpenFromWebCredentials(chain, owner, selector, flags);
}
