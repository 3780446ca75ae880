#include "batch/linkoptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "script/variablearraystore.h"

namespace {

std::string str(const StrStoreW* s) { return s ? std::string(s->view().begin(), s->view().end()) : "<null>"; }

TEST(LinkOptions, UserAgentFromTheAttachedArray) {
  struct Case {
    const char* what;
    std::function<VariableStore()> make;
    const char* userAgent;  // what getUserAgent gives with the pooled "Pooled/1.0"
  };
  // An array value whose key names one element.
  auto arrayWith = [](const char16_t* key, std::function<VariableStore()> element) {
    return [key, element] {
      VariableStore v;
      v.setType(VariableStore::typeArray);
      *v.array->elementAt(v.array->getOrAddKey(key, 0)) = element();
      return v;
    };
  };
  auto stringWithoutText = [] {
    VariableStore s = VariableStore::fromString(u"");
    delete s.text;
    s.text = nullptr;
    return s;
  };
  const Case cases[] = {
      {"string", arrayWith(u"useragent", [] { return VariableStore::fromString(u"Options/2.0"); }), "Options/2.0"},
      {"string without text", arrayWith(u"useragent", stringWithoutText), ""},
      {"number", arrayWith(u"useragent", [] { return VariableStore::fromInt(5); }), "Pooled/1.0"},
      {"other key", arrayWith(u"UserAgent", [] { return VariableStore::fromString(u"Options/2.0"); }), "Pooled/1.0"},
      {"not an array", [] { return VariableStore::fromString(u"Options/2.0"); }, "Pooled/1.0"},
  };
  LinkListsRecord pools;
  for (const Case& c : cases) {
    EditorLinkStore link(u"https://site.example/", &pools);
    link.userAgent = pools.pooledText(LinkListsRecord::userAgentPool, u"Pooled/1.0");
    VariableStore value = c.make();
    link.setOptions(std::make_unique<VariableLinkOptions>(value));
    EXPECT_EQ(value.type, VariableStore::typeUndefined) << c.what;  // moved into the link
    EXPECT_EQ(str(link.getUserAgent()), c.userAgent) << c.what;
    link.shrinkToFit();
    EXPECT_EQ(str(link.getUserAgent()), c.userAgent) << c.what;
  }
}

}  // namespace
