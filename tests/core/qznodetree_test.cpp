// The node tree: the model's building, lookup, editing and copying operations, the text reader
// with its error codes and chained messages, the writer's layout (byte-exact against a golden
// file), round trips of program-built trees, and xmllint's view of what the writer writes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/filestorew.h"
#include "core/qzalloc.h"
#include "core/qznodeclassw.h"
#include "core/qznodewriter.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::readFileBytes;
using orvane::test::sourceDir;
using orvane::test::TempDir;
using orvane::test::writeFileBytes;

std::string narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char buf[12];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string path16(const std::filesystem::path& p) { return wide(p.string()); }

// A store holding the text, cut into lines at its line breaks, with the cursor at the start.
std::unique_ptr<FileStoreW> storeOf(const char16_t* text) {
  auto store = std::make_unique<FileStoreW>();
  if (*text) store->addText(text, 0);
  store->rewind();
  return store;
}

bool isBlankText(const QZNodeClassW& node) {
  if (node.flags & (QZNodeClassW::kComment | QZNodeClassW::kCData)) return false;
  auto blank = [](std::u16string_view s) { return s.find_first_not_of(u" \t") == std::u16string_view::npos; };
  if (node.kind == QZNodeClassW::kText) return !node.text || blank(node.text->text.view());
  if (node.kind == QZNodeClassW::kTextBlock) {
    for (uint32_t i = 0; node.textBlock && i < node.textBlock->lines.inarray; ++i)
      if (!blank(node.textBlock->lines.items[i]->view())) return false;
    return true;
  }
  return false;
}

// Compact form of a tree: an element is name(attr=value,...){children}, a text T"...", a text
// block B["line",...] with "+" after an open last line; "!" marks a comment, "#" a CDATA
// section; "-" a kind-0 node, "E" an empty one. Values are read through the getters; an
// attribute without a value shows its name alone. skipBlanks leaves out white-space texts.
std::string dump(const QZNodeClassW& node, bool skipBlanks = false) {
  std::string out;
  if (node.flags & QZNodeClassW::kComment) out += "!";
  if (node.flags & QZNodeClassW::kCData) out += "#";
  switch (node.kind) {
    case QZNodeClassW::kElement: {
      out += narrow(node.name()->text.view());
      const uint32_t n = node.attributeCount();
      if (n > 1) {
        out += "(";
        for (uint32_t i = 1; i < n; ++i) {
          QZNodeAttribute* a = node.element->attributes->items[i];
          if (i > 1) out += ",";
          out += narrow(a->name.text.view());
          const StrStoreW* v = a->value();
          if (v) out += "=" + narrow(v->view());
        }
        out += ")";
      }
      break;
    }
    case QZNodeClassW::kText:
      out += "T\"" + (node.text ? narrow(node.text->text.view()) : std::string()) + "\"";
      break;
    case QZNodeClassW::kTextBlock: {
      out += "B[";
      for (uint32_t i = 0; node.textBlock && i < node.textBlock->lines.inarray; ++i) {
        if (i) out += ",";
        out += "\"" + narrow(node.textBlock->lines.items[i]->view()) + "\"";
      }
      out += "]";
      if (node.textBlock && node.textBlock->settings[2] == 1) out += "+";
      break;
    }
    case QZNodeClassW::kEmpty:
      out += "E";
      break;
    default:
      out += "-";
      break;
  }
  std::string inner;
  for (uint32_t i = 0; i < node.childCount(); ++i) {
    const QZNodeClassW* child = node.childAt(i);
    if (skipBlanks && isBlankText(*child)) continue;
    if (!inner.empty()) inner += ";";
    inner += dump(*child, skipBlanks);
  }
  if (!inner.empty()) out += "{" + inner + "}";
  return out;
}

// The children of a container, joined as in dump.
std::string dumpChildren(const QZNodeClassW& container, bool skipBlanks = false) {
  std::string out;
  for (uint32_t i = 0; i < container.childCount(); ++i) {
    const QZNodeClassW* child = container.childAt(i);
    if (skipBlanks && isBlankText(*child)) continue;
    if (!out.empty()) out += ";";
    out += dump(*child, skipBlanks);
  }
  return out;
}

struct ReadResult {
  int result = 0;
  std::unique_ptr<QZNodeClassW> root = std::make_unique<QZNodeClassW>();
  std::string children() const { return dumpChildren(*root); }
  std::u16string error() const { return root->errors ? root->errors->formatted() : std::u16string(); }
  int32_t code() const { return root->errors ? root->errors->code : 0; }
};

ReadResult readText(const char16_t* text, int flags = 3) {
  ReadResult r;
  auto store = storeOf(text);
  r.result = r.root->loadNodeTree(*store, flags);
  return r;
}

// The lines the writer produces, each followed by CR LF as in a saved file.
std::u16string writtenText(QZNodeClassW& node, int indent = 0, unsigned flags = 0) {
  FileStoreW out;
  QZNodeWriter ctx;
  ctx.out = &out;
  ctx.indent = indent;
  ctx.flags = flags;
  node.writeNodeTree(ctx);
  std::u16string text;
  for (uint32_t i = 0; i < out.lines.inarray; ++i) {
    text += out.lines.items[i]->view();
    text += u"\r\n";
  }
  return text;
}

// The example tree of the file format: r(v=8){o; t(x=1){f}}.
std::unique_ptr<QZNodeClassW> exampleTree() {
  auto r = std::make_unique<QZNodeClassW>();
  r->setAttribute(u"r", QZNodeClassW::kNameWide, nullptr, QZNodeClassW::kAttrNoValue);
  r->setAttributeValue(u"v", u"8", 1);
  r->addChildElement(u"o", 0);
  QZNodeClassW* t = r->addChildElement(u"t", 0);
  t->setAttributeValue(u"x", u"1", 1);
  t->addChildElement(u"f", 0);
  return r;
}

}  // namespace

// ===== The model =============================================================================

TEST(QZNodeModel, NewNodeIsEmpty) {
  QZNodeClassW n;
  EXPECT_FALSE(n.isElement);
  EXPECT_EQ(n.kind, QZNodeClassW::kNone);
  EXPECT_EQ(n.indexInParent, -1);
  EXPECT_EQ(n.children, nullptr);
  EXPECT_EQ(n.errors, nullptr);
  EXPECT_EQ(n.name(), nullptr);
}

TEST(QZNodeModel, AddChildElementAppendsOrFinds) {
  QZNodeClassW root;
  QZNodeClassW* unnamed = root.addChildElement(nullptr, 0);
  EXPECT_EQ(unnamed->kind, QZNodeClassW::kNone);
  QZNodeClassW* first = root.addChildElement(u"item", 0);
  QZNodeClassW* second = root.addChildElement(u"item", 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(root.addChildElement(u"item", 1), first);  // flag 1 returns the first one
  EXPECT_EQ(root.childCount(), 3u);
  QZNodeClassW* third = root.addChildElement(u"item", 0);
  EXPECT_EQ(root.childCount(), 4u);
  EXPECT_EQ(third->parent, &root);
  EXPECT_EQ(third->indexInParent, 3);
  EXPECT_TRUE(third->isElement);
  EXPECT_EQ(third->attributeCount(), 1u);  // the name record only

  // A nameless node is never matched by name.
  EXPECT_EQ(root.findChildElement(u"", true), nullptr);
  EXPECT_EQ(root.findChildElement(nullptr, true), nullptr);
  EXPECT_EQ(root.findChildElement(u"ITEM", true), nullptr);
  EXPECT_EQ(root.findChildElement(u"ITEM", false), first);
  root.removeChildElements(u"");
  EXPECT_EQ(root.childCount(), 4u);

  // Many children: the array grows and every cached position stays true.
  for (int i = 0; i < 100; ++i) root.addChildElement(u"more", 0);
  for (uint32_t i = 0; i < root.childCount(); ++i) EXPECT_EQ(root.childAt(i)->indexInParent, static_cast<int>(i));
}

TEST(QZNodeModel, SetAttributeMakesElementAndAppendsRecords) {
  QZNodeClassW n;
  auto* content = new StrStoreExW();
  content->text.setString(u"some text");
  n.becomeText(content);
  n.setAttribute(u"el", QZNodeClassW::kNameWide, nullptr, 0);  // null value: valueless name record
  EXPECT_EQ(n.kind, QZNodeClassW::kElement);
  EXPECT_TRUE(n.isElement);
  EXPECT_EQ(n.text, nullptr);
  EXPECT_EQ(n.name()->text.view(), u"el");

  StrStoreW nameStore(u"b");
  StrStoreExW nameEx;
  nameEx.text.setString(u"c");
  StrStoreW valueStore(u"2");
  StrStoreExW valueEx;
  valueEx.text.setString(u"3&amp;");
  n.setAttribute(u"a", QZNodeClassW::kNameWide, u"1", 0);
  n.setAttribute(&nameStore, QZNodeClassW::kNameStrStore, &valueStore, QZNodeClassW::kAttrValueStrStore);
  n.setAttribute(&nameEx, QZNodeClassW::kNameStrStoreEx, &valueEx,
                 QZNodeClassW::kAttrValueStrStore | QZNodeClassW::kAttrValueStrStoreEx);  // 4 decides
  n.setAttribute(u"d", QZNodeClassW::kNameWide, &valueEx,
                 QZNodeClassW::kAttrValueStrStoreEx | QZNodeClassW::kAttrFinalValue);  // final: not decoded
  n.setAttribute(u"e", QZNodeClassW::kNameWide, u"x", QZNodeClassW::kAttrNoValue);
  n.setAttribute(u"ignored", 7, u"v", 0);  // unknown name kind: empty name
  n.setAttribute(u"a", QZNodeClassW::kNameWide, u"second", 0);
  EXPECT_EQ(dump(n), "el(a=1,b=2,c=3&,d=3&amp;,e,=v,a=second)");
  EXPECT_EQ(n.findAttribute(u"e", 1)->hasNoValue, 1);
  EXPECT_EQ(std::u16string(n.getAttributeText(u"a", 1)), u"1");
  // The name record takes part in lookups without flag 1.
  EXPECT_EQ(n.findAttribute(u"el", 0), n.element->nameRecord);
  EXPECT_EQ(n.findAttribute(u"el", 1), nullptr);
  EXPECT_EQ(n.findAttribute(StrStoreW(u"b"), 1), n.element->attributes->items[2]);
}

TEST(QZNodeModel, ValuesDecodeOnceAndOnlyWithAmpersand) {
  struct Case {
    const char16_t* raw;
    const char16_t* value;
  } cases[] = {
      {u"a&amp;b", u"a&b"},
      {u"a&b c", u"a&b c"},
      {u"&nosuchname;", u"&nosuchname;"},
      {u"&#65;", u"A"},
      {u"&#x41;", u"A"},
      {u"&lt;&gt;&quot;&#10;", u"<>\"\n"},
      {u"plain", u"plain"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    QZNodeClassW n;
    n.setAttribute(u"n", 0, nullptr, 1);
    n.setAttribute(u"v", 0, c.raw, 0);
    QZNodeAttribute* a = n.findAttribute(u"v", 1);
    const StrStoreW* first = n.getAttributeValue(u"v", 1);
    ASSERT_NE(first, nullptr) << narrow(c.raw);
    EXPECT_EQ(first->view(), c.value) << narrow(c.raw);
    const bool hasAmp = std::u16string_view(c.raw).find(u'&') != std::u16string_view::npos;
    EXPECT_EQ(a->rawIsFinal, !hasAmp) << narrow(c.raw);
    EXPECT_EQ(a->decodedValue != nullptr, hasAmp) << narrow(c.raw);
    EXPECT_EQ(n.getAttributeValue(u"v", 1), first);  // cached: the same text again
  }
}

TEST(QZNodeModel, SetAttributeValueStoresFinalText) {
  QZNodeClassW n;
  n.setAttribute(u"n", 0, nullptr, 1);
  n.setAttribute(u"a", 0, u"raw&amp;", 0);
  EXPECT_EQ(n.setAttributeValue(u"a", u"a&amp;b", 0), 1);
  EXPECT_EQ(n.getAttributeValue(u"a", 1)->view(), u"a&amp;b");  // not decoded
  StrStoreW quoted;
  EXPECT_EQ(n.getAttributeQuoted(quoted, 3, 1, 1), 0);
  EXPECT_EQ(quoted.view(), u"\"a&amp;amp;b\"");  // and escaped again on output

  EXPECT_EQ(n.setAttributeValue(u"missing", u"x", 0), 0);
  EXPECT_EQ(n.attributeCount(), 2u);
  EXPECT_EQ(n.setAttributeValue(u"added", u"x", 1), 2);
  EXPECT_EQ(n.setAttributeValue(u"n", u"y", 0), 0);  // the name record is no attribute
  EXPECT_EQ(dump(n), "n(a=a&amp;b,added=x)");

  // A null value empties an existing attribute and leaves an added one valueless.
  EXPECT_EQ(n.setAttributeValue(u"a", nullptr, 0), 1);
  EXPECT_EQ(n.setAttributeValue(u"bare", nullptr, 1), 2);
  EXPECT_EQ(dump(n), "n(a=,added=x,bare)");
  // A valueless attribute gets a value.
  EXPECT_EQ(n.setAttributeValue(u"bare", u"now", 0), 1);
  EXPECT_EQ(n.findAttribute(u"bare", 1)->hasNoValue, 0);

  // A node that was no element becomes one through the first call.
  QZNodeClassW plain;
  EXPECT_EQ(plain.setAttributeValue(u"x", u"1", 1), 2);
  EXPECT_EQ(plain.name()->text.view(), u"x");
  EXPECT_EQ(plain.attributeCount(), 1u);
}

TEST(QZNodeModel, AttributeGetters) {
  QZNodeClassW n;
  n.setAttribute(u"n", 0, nullptr, 1);
  n.setAttribute(u"mixed", 0, u"12abc", 0);
  n.setAttribute(u"letters", 0, u"abc", 0);
  n.setAttribute(u"empty", 0, u"", 0);
  n.setAttribute(u"signed", 0, u" \t-7x", 0);
  n.setAttribute(u"huge", 0, u"99999999999", 0);
  n.setAttribute(u"blank", 0, u"   ", 0);
  n.setAttribute(u"spaced", 0, u" x ", 0);
  n.setAttribute(u"bare", 0, nullptr, 1);
  n.setAttribute(u"href", 0, u"link", 0);

  struct IntCase {
    const char16_t* name;
    int flags;
    int expected;
  } ints[] = {
      {u"mixed", 0, 12}, {u"letters", 0, 0},   {u"missing", 0, -1},     {u"mixed", 4, -1},
      {u"empty", 4, 0},  {u"signed", 0, -7},   {u"huge", 0, 2147483647}, {u"bare", 0, -1},
  };
  for (const IntCase& c : ints) EXPECT_EQ(n.getAttributeInt(c.name, c.flags), c.expected) << narrow(c.name);

  EXPECT_EQ(n.getAttributeText(u"blank", 2 | 8), nullptr);
  ASSERT_NE(n.getAttributeText(u"spaced", 2 | 8), nullptr);
  EXPECT_EQ(std::u16string(n.getAttributeText(u"spaced", 2 | 8)), u" x ");
  EXPECT_NE(n.getAttributeText(u"blank", 0), nullptr);
  EXPECT_EQ(n.getAttributeText(u"bare", 0), nullptr);
  EXPECT_EQ(n.lookupAttribute(u"bare", 8), nullptr);
  EXPECT_NE(n.lookupAttribute(u"bare", 0), nullptr);

  // Names compare by their exact length.
  EXPECT_EQ(n.getAttributeValue(u"href", 3), nullptr);
  ASSERT_NE(n.getAttributeValue(u"href", 4), nullptr);
  EXPECT_EQ(n.getAttributeValue(u"hrefx", 4)->view(), u"link");
  EXPECT_EQ(n.getAttributeValue(u"", 0), nullptr);
  EXPECT_EQ(n.getAttributeValue(u"n", 1), nullptr);  // slot 0 is not searched
  EXPECT_EQ(n.getAttributeValue(u"bare", 4), nullptr);

  StrStoreW out;
  EXPECT_EQ(n.getAttributeQuoted(out, 1, 0, 0), 0);
  EXPECT_EQ(out.view(), u"n");
  EXPECT_EQ(n.getAttributeQuoted(out, 2, 1, 1), 0);
  EXPECT_EQ(out.view(), u"\"mixed\"");
  EXPECT_EQ(n.getAttributeQuoted(out, 3, 99, 1), -2);
  EXPECT_EQ(out.view(), u"\"\"");
  EXPECT_EQ(n.getAttributeQuoted(out, 3, -1, 1), -2);

  // Text nodes have no attributes at all.
  QZNodeClassW t;
  t.becomeText(nullptr);
  EXPECT_EQ(t.findAttribute(u"x", 0), nullptr);
  EXPECT_EQ(t.getAttributeInt(u"x", 0), -1);
}

TEST(QZNodeModel, RemoveAttribute) {
  QZNodeClassW n;
  n.setAttribute(u"a", 0, nullptr, 1);
  n.setAttribute(u"a", 0, u"1", 0);
  n.setAttribute(u"b", 0, u"2", 0);
  n.setAttribute(u"a", 0, u"3", 0);
  n.removeAttribute(u"a");  // the first real one; never the name record
  EXPECT_EQ(dump(n), "a(b=2,a=3)");
  n.removeAttribute(u"zz");
  n.removeAttribute(nullptr);
  EXPECT_EQ(dump(n), "a(b=2,a=3)");
}

TEST(QZNodeModel, RemoveChildKeepsPositionsTrue) {
  QZNodeClassW root;
  QZNodeClassW* a = root.addChildElement(u"a", 0);
  root.addChildElement(u"b", 0);
  root.addChildElement(u"c", 0);

  QZNodeClassW stranger;  // not a child, position unknown
  root.removeChild(&stranger);
  EXPECT_EQ(root.childCount(), 3u);

  // A node of another tree whose cached position points at a real slot here is not a child
  // either: nothing may be removed.
  QZNodeClassW other;
  other.addChildElement(u"x", 0);
  QZNodeClassW* foreign = other.addChildElement(u"y", 0);
  root.removeChild(foreign);
  EXPECT_EQ(dumpChildren(root), "a;b;c");
  EXPECT_EQ(other.childCount(), 2u);

  root.removeChild(a);
  EXPECT_EQ(dumpChildren(root), "b;c");
  EXPECT_EQ(root.childAt(0)->indexInParent, 0);
  EXPECT_EQ(root.childAt(1)->indexInParent, 1);

  // A child whose cache was reset is found by searching.
  QZNodeClassW* c = root.childAt(1);
  c->indexInParent = -1;
  root.removeChild(c);
  EXPECT_EQ(dumpChildren(root), "b");

  root.addChildElement(u"item", 0);
  root.addChildElement(u"x", 0);
  root.addChildElement(u"item", 0);
  root.removeChildElements(u"item");
  EXPECT_EQ(dumpChildren(root), "b;x");
  root.removeChildElements(nullptr);
  EXPECT_EQ(dumpChildren(root), "b;x");
}

TEST(QZNodeModel, CopyFromMakesIndependentTree) {
  QZNodeClassW holder;
  QZNodeClassW* source = holder.addChildElement(u"src", 0);
  source->setAttribute(u"bare", 0, nullptr, 1);
  source->setAttribute(u"raw", 0, u"a&amp;b", 0);
  source->setAttributeValue(u"final", u"x&amp;", 1);
  source->flags = QZNodeClassW::kInlineSubtree;
  source->endTagFlags = 1;
  source->errors = new ErrorStoreW();
  source->errors->setError(42, u"kept");
  QZNodeClassW* kid = source->addChildElement(u"kid", 0);
  kid->addChildElement(u"grandkid", 0);
  QZNodeClassW* comment = source->addChildElement(nullptr, 0);
  auto* lines = new FileStoreW();
  lines->addText(u"one\ntwo", FileStoreW::kAddLeaveOpen);
  comment->becomeTextBlock(lines);
  comment->flags = QZNodeClassW::kComment;

  auto target = std::make_unique<QZNodeClassW>();
  QZNodeClassW* slot = target->addChildElement(u"old", 0);
  slot->addChildElement(u"oldchild", 0);
  slot->copyFrom(*source);
  EXPECT_EQ(slot->parent, nullptr);  // links cleared, though it stays in its parent's array
  EXPECT_EQ(slot->indexInParent, -1);
  EXPECT_EQ(dump(*slot), "src(bare,raw=a&b,final=x&amp;){kid{grandkid};!B[\"one\",\"two\"]+}");
  EXPECT_EQ(slot->flags, QZNodeClassW::kInlineSubtree);
  EXPECT_EQ(slot->endTagFlags, 1);
  ASSERT_NE(slot->errors, nullptr);
  EXPECT_EQ(slot->errors->formatted(), u"42: kept");
  EXPECT_EQ(slot->findAttribute(u"bare", 1)->hasNoValue, 1);
  EXPECT_EQ(slot->childAt(0)->parent, slot);
  EXPECT_EQ(slot->childAt(1)->indexInParent, 1);

  // Destroying the source leaves the copy intact (and the reverse).
  holder.removeChild(source);
  EXPECT_EQ(dump(*slot), "src(bare,raw=a&b,final=x&amp;){kid{grandkid};!B[\"one\",\"two\"]+}");
  QZNodeClassW again;
  again.copyFrom(*slot);
  target.reset();
  EXPECT_EQ(dump(again), "src(bare,raw=a&b,final=x&amp;){kid{grandkid};!B[\"one\",\"two\"]+}");

  again.copyFrom(again);
  EXPECT_EQ(dump(again), "src(bare,raw=a&b,final=x&amp;){kid{grandkid};!B[\"one\",\"two\"]+}");
}

TEST(QZNodeModel, CopyFromOwnRelatives) {
  // A node copied from its own descendant, and a node copied from its ancestor.
  QZNodeClassW root;
  root.setAttribute(u"root", 0, nullptr, 1);
  QZNodeClassW* a = root.addChildElement(u"a", 0);
  a->addChildElement(u"b", 0)->addChildElement(u"c", 0);
  root.copyFrom(*a->childAt(0));
  EXPECT_EQ(dump(root), "b{c}");

  QZNodeClassW top;
  top.setAttribute(u"top", 0, nullptr, 1);
  QZNodeClassW* child = top.addChildElement(u"child", 0);
  child->copyFrom(top);
  EXPECT_EQ(dump(top), "top{top{child}}");
}

TEST(QZNodeModel, ClearResetsContentAndLinks) {
  QZNodeClassW root;
  QZNodeClassW* n = root.addChildElement(u"n", 0);
  n->addChildElement(u"c", 0);
  n->flags = 0x21;
  n->endTagFlags = 2;
  n->errors = new ErrorStoreW();
  n->clear(0);
  EXPECT_EQ(n->kind, QZNodeClassW::kNone);
  EXPECT_FALSE(n->isElement);
  EXPECT_EQ(n->flags, 0);
  EXPECT_EQ(n->endTagFlags, 0);
  EXPECT_EQ(n->children, nullptr);
  EXPECT_EQ(n->errors, nullptr);
  EXPECT_EQ(n->parent, &root);  // still in its tree
  n->clear(4);
  EXPECT_EQ(n->parent, nullptr);
  EXPECT_EQ(n->indexInParent, -1);
}

TEST(QZNodeModel, VeryDeepProgramBuiltTreeIsFreed) {
  auto root = std::make_unique<QZNodeClassW>();
  QZNodeClassW* at = root.get();
  for (int i = 0; i < 100000; ++i) at = at->addChildElement(u"d", 0);
  root.reset();  // must not exhaust the stack
  SUCCEED();
}

// ===== The reader ============================================================================

constexpr const char16_t* kLoadingChild = u"loadNodeTreeAsChildren(): error loading child";

TEST(QZNodeReader, StructureOfWhatIsRead) {
  struct Case {
    const char16_t* text;
    int flags;
    int result;
    const char* tree;
  } cases[] = {
      {u"", 3, 2, ""},
      {u"  \n\t", 3, 2, "B[\"  \",\"\t\"]"},
      {u"<?xml version=\"1.0\"?>\n<a/>", 3, 2, "a"},
      {u"  <?xml-stylesheet href=\"s\"?>  <a/>", 3, 2, "a"},
      {u"<a b=\"1\" c='x y' d=abc-1/>", 3, 2, "a(b=1,c=x y,d=abc-1)"},
      {u"<a t=\"one\ntwo\"/>", 3, 2, "a(t=one two)"},
      {u"<a><b/></a>", 3, 2, "a{b}"},
      {u"<a>\n <b/>\n</a>", 3, 2, "a{B[\"\",\" \"]+;b;B[\"\"]}"},
      {u"<a> x &amp; y </a>", 3, 2, "a{T\" x & y \"}"},
      {u"<a>one &lt;\ntwo &amp;<b/></a>", 3, 2, "a{B[\"one <\",\"two &\"]+;b}"},
      {u"<a> <b /> </a>", 3, 2, "a{T\" \";b;T\" \"}"},
      {u"<!-- x -->", 3, 2, "!T\" x \""},
      {u"<!---->", 3, 2, "!B[\"\"]+"},
      {u"<!--a\nb\nc-->", 3, 2, "!B[\"a\",\"b\",\"c\"]+"},
      {u"<!--a\nb\n-->", 3, 2, "!B[\"a\",\"b\"]"},
      {u"<!-- &amp; <b> -->", 3, 2, "!T\" &amp; <b> \""},
      {u"<![CDATA[a<b&amp;]]>", 3, 2, "#T\"a<b&amp;\""},
      {u"<![CDATA[\nx]]>", 3, 2, "#B[\"\",\"x\"]+"},
      {u"<a/ x>", 3, 2, "a;B[\">\"]"},
      {u"<a>\n <!-- c --> t <![CDATA[d]]>\n</a>", 7, 2, "a{!T\" c \";#T\"d\"}"},
      {u"<h1 data-x=\"1\"><a-b/></h1>", 3, 2, "h1(data-x=1){a-b}"},
      {u"<p:q xml:lang=\"en\"/>", 3, 2, "p:q(xml:lang=en)"},
      {u"<a b = \"1\"\n c\n=\n'2' ></a  >", 3, 2, "a(b=1,c=2)"},
      {u"<a \"q\"=\"v\" x=\"1\" x=\"2\"/>", 3, 2, "a(q=v,x=1,x=2)"},
      {u"<a>&#x1F600;&nosuch;</a>", 3, 2, "a{T\"\\uD83D\\uDE00&nosuch;\"}"},
  };
  for (const Case& c : cases) {
    ReadResult r = readText(c.text, c.flags);
    EXPECT_EQ(r.result, c.result) << narrow(c.text);
    EXPECT_EQ(r.children(), c.tree) << narrow(c.text);
  }
}

TEST(QZNodeReader, ErrorsAndChainedMessages) {
  const std::u16string missingEquals2 =
      u"QZNodeClassW::loadNodeTree(): missing '=' for attribute \"x\" for tag \"t\" near/on line 3";
  const std::u16string failedChild = u"QZNodeClassW::loadNodeTree(): failed for a child node";
  struct Case {
    const char16_t* text;
    int result;
    std::u16string message;  // the container's formatted record
    const char* tree;        // what the container keeps
  } cases[] = {
      {u"<?xml version=\"1.0\"\n?><a/>", -4, u"2004120702: loadNodeTreeAsChildren(): error loading child", ""},
      {u"<option selected>", -7,
       u"2004120702: 2004120705: QZNodeClassW::loadNodeTree(): missing '=' for attribute \"selected\" for tag "
       u"\"option\" near/on line 1; " +
           std::u16string(kLoadingChild),
       ""},
      {u"<a d=a.b/>", -7,
       u"2004120702: 2004120705: QZNodeClassW::loadNodeTree(): missing '=' for attribute \".b\" for tag \"a\" "
       u"near/on line 1; " +
           std::u16string(kLoadingChild),
       ""},
      {u"<", -7,
       u"2004120702: 2004120705: QZNodeClassW::loadNodeTree(): missing '=' for attribute \"\" for tag \"\" near/on "
       u"line 1; " +
           std::u16string(kLoadingChild),
       ""},
      {u"<ok/><a></b>", -3,
       u"2004120702: 2002071602: QZNodeClassW::loadNodeTree(): found misplaced end tag for \"b\" near/on line 1 - "
       u"end tag for \"a\" should come first; " +
           std::u16string(kLoadingChild),
       "ok"},
      {u"<A>\n</a>", -3,
       u"2004120702: 2002071602: QZNodeClassW::loadNodeTree(): found misplaced end tag for \"a\" near/on line 2 - "
       u"end tag for \"A\" should come first; " +
           std::u16string(kLoadingChild),
       ""},
      {u"<a></a x>", -3,
       u"2004120702: 2002071603: QZNodeClassW::loadNodeTree(): '>' for end tag not found where expected; " +
           std::u16string(kLoadingChild),
       ""},
      {u"<a>", -6,
       u"2004120702: 2004120704: QZNodeClassW::loadNodeTree(): ran into end of file before end tag for \"a\".; " +
           std::u16string(kLoadingChild),
       ""},
      {u"<r>\n<s>\n<t x></t></s></r>", -2,
       u"2004120702: 2002071604: 2002071604: 2004120705: " + missingEquals2 + u"; " + failedChild + u"; " +
           failedChild + u"; " + kLoadingChild,
       ""},
      {u"</a>", 1, u"2004120702: loadNodeTreeAsChildren(): error loading child", ""},
      {u"<a/>\n</a>", 1, u"2004120702: loadNodeTreeAsChildren(): error loading child", "a;B[\"\"]"},
      {u"<!-- open\nstill", -8,
       u"2004120702: 2004120900: QZNodeClassW::loadNodeTree(): missing '-->' after '<!--'; " +
           std::u16string(kLoadingChild),
       ""},
      {u"<![CDATA[open", -9,
       u"2004120702: 2004120901: QZNodeClassW::loadNodeTree(): missing ']]>' after '<![CDATA['; " +
           std::u16string(kLoadingChild),
       ""},
      {u"<a x=\"%s%n\" %d>", -7,
       u"2004120702: 2004120705: QZNodeClassW::loadNodeTree(): missing '=' for attribute \"%d\" for tag \"a\" "
       u"near/on line 1; " +
           std::u16string(kLoadingChild),
       ""},
  };
  for (const Case& c : cases) {
    ReadResult r = readText(c.text);
    EXPECT_EQ(r.result, c.result) << narrow(c.text);
    EXPECT_EQ(narrow(r.error()), narrow(c.message)) << narrow(c.text);
    EXPECT_EQ(r.children(), c.tree) << narrow(c.text);
  }
}

TEST(QZNodeReader, FailedChildKeepsWhatWasBuilt) {
  // A failed child that holds children stays attached; the failing element keeps its name, its
  // attributes and the children completed before the error.
  auto store = storeOf(u"<r a=\"1\"><s><done/><bad x></s></r>");
  QZNodeClassW r;
  EXPECT_EQ(r.loadNodeTree(*store, 0), QZNodeClassW::kReadChildFailed);
  EXPECT_EQ(dump(r), "r(a=1){s{done}}");
  EXPECT_EQ(r.childAt(0)->errors->code, QZNodeClassW::kErrChildFailed);
  EXPECT_EQ(r.errors->code, QZNodeClassW::kErrChildFailed);

  // "missing '>' after '/'" stays on its element inside a successful tree.
  ReadResult slash = readText(u"<r><a/ x></r>");
  EXPECT_EQ(slash.result, 2);
  ASSERT_EQ(slash.children(), "r{a;T\">\"}");
  const QZNodeClassW* a = slash.root->childAt(0)->childAt(0);
  ASSERT_NE(a->errors, nullptr);
  EXPECT_EQ(a->errors->formatted(), u"2004120703: QZNodeClassW::loadNodeTree(): missing '>' after '/' near/on line 1");
  EXPECT_EQ(slash.root->errors, nullptr);
}

TEST(QZNodeReader, OneNodeAtATimeAndTheCursor) {
  auto store = storeOf(u"<a/>  text<b></b>");
  QZNodeClassW first, second, third, fourth;
  EXPECT_EQ(first.loadNodeTree(*store, 0), 0);
  EXPECT_EQ(second.loadNodeTree(*store, 0), 0);
  EXPECT_EQ(third.loadNodeTree(*store, 0), 0);
  EXPECT_EQ(fourth.loadNodeTree(*store, 0), 2);
  EXPECT_EQ(dump(first) + "|" + dump(second) + "|" + dump(third) + "|" + dump(fourth), "a|T\"  text\"|b|-");

  // An end tag next: 1, and nothing is consumed.
  auto endTag = storeOf(u"  < /x>");
  endTag->position.column = 3;
  QZNodeClassW n;
  EXPECT_EQ(n.loadNodeTree(*endTag, 0), 1);
  EXPECT_EQ(endTag->position.column, 3);

  // Reading as children appends after what the container already holds and keeps its record.
  QZNodeClassW container;
  container.addChildElement(u"existing", 0);
  container.errors = new ErrorStoreW();
  container.errors->setError(7, u"earlier");
  auto more = storeOf(u"<new/>");
  EXPECT_EQ(container.loadNodeTree(*more, 3), 2);
  EXPECT_EQ(dumpChildren(container), "existing;new");
  EXPECT_EQ(container.errors->formatted(), u"7: earlier");
}

TEST(QZNodeReader, NestingLimit) {
  auto nested = [](int depth) {
    std::u16string text;
    for (int i = 0; i < depth; ++i) text += u"<d>";
    for (int i = 0; i < depth; ++i) text += u"</d>";
    return text;
  };
  ReadResult ok = readText(nested(QZNodeClassW::kMaxNestingDepth).c_str());
  EXPECT_EQ(ok.result, 2);
  int depth = 0;
  for (const QZNodeClassW* n = ok.root.get(); n->childCount(); n = n->childAt(0)) ++depth;
  EXPECT_EQ(depth, QZNodeClassW::kMaxNestingDepth);

  // One level more is refused: the failure reaches the container as itself, naming the refused
  // element once with the one level of its parent, however many elements are open around it.
  const std::u16string tooDeep =
      u"2004120702: 2002071604: 2004120706: QZNodeClassW::loadNodeTree(): tag \"d\" is nested more than 512 "
      u"levels deep near/on line 1; QZNodeClassW::loadNodeTree(): failed for a child node; "
      u"loadNodeTreeAsChildren(): error loading child";
  ReadResult deep = readText(nested(QZNodeClassW::kMaxNestingDepth + 1).c_str());
  EXPECT_EQ(deep.result, QZNodeClassW::kReadTooDeep);
  EXPECT_EQ(deep.code(), QZNodeClassW::kErrLoadingChild);
  EXPECT_EQ(narrow(deep.error()), narrow(tooDeep));
  EXPECT_EQ(deep.root->childCount(), 0u);

  // Far deeper input ends the same way, without exhausting the stack; elements that keep
  // children of their own (the line ends between the tags) name it once too.
  std::u16string opening;
  for (int i = 0; i < 100000; ++i) opening += u"<d>";
  ReadResult far = readText(opening.c_str());
  EXPECT_EQ(far.result, QZNodeClassW::kReadTooDeep);
  EXPECT_EQ(narrow(far.error()), narrow(tooDeep));
  std::u16string lines;
  for (int i = 0; i < 2000; ++i) lines += u"<d>\n";
  ReadResult onLines = readText(lines.c_str());
  EXPECT_EQ(onLines.result, QZNodeClassW::kReadTooDeep);
  const std::u16string message = onLines.error();
  EXPECT_LT(message.size(), 400u) << narrow(message);
  EXPECT_EQ(message.find(u"2002071604: 2002071604:"), std::u16string::npos) << narrow(message);
  EXPECT_NE(message.find(u"is nested more than 512 levels deep near/on line 513"), std::u16string::npos)
      << narrow(message);
}

std::atomic<uint64_t> g_requestedBytes{0};
bool countRequest(size_t bytes) {
  g_requestedBytes += bytes;
  return false;
}

TEST(QZNodeReader, AFailingChainOfNestedElementsStaysSmall) {
  // 511 open elements, then one whose long name ends in an error: every open element adds its
  // message as the reading unwinds. The text is bounded and built once, so the memory it takes
  // grows neither with the name nor with the depth.
  std::u16string text;
  for (int i = 0; i < 511; ++i) text += u"<aa>";
  const std::u16string name = u"b" + std::u16string(200000, u'c');
  text += u"<" + name + u" x>";
  g_requestedBytes = 0;
  setQzAllocFailHook(countRequest);
  ReadResult r = readText(text.c_str());
  setQzAllocFailHook(nullptr);
  EXPECT_EQ(r.result, QZNodeClassW::kReadChildFailed);
  EXPECT_EQ(r.code(), QZNodeClassW::kErrLoadingChild);
  const std::u16string message = r.error();
  EXPECT_LE(message.size(), ErrorStoreW::kMaxChainedUnits + 64);
  // The first message alone is longer than the bound: it is cut, and every later one is counted.
  EXPECT_EQ(message.find(u"2004120702: QZNodeClassW::loadNodeTree(): missing '=' for attribute \"x\" for tag \"bccc"),
            0u);
  EXPECT_NE(message.find(u" more message(s) left out)"), std::u16string::npos);
  // All the heap the strings asked for while reading: the text itself, its lines, the nodes, and
  // the error text, built once where the failure stops (each of 512 levels once copied the whole
  // text so far into a record of its own: some 80 MB).
  EXPECT_LT(g_requestedBytes.load(), uint64_t(8) << 20);
}

TEST(QZNodeReader, Files) {
  TempDir dir;
  QZNodeClassW missing;
  EXPECT_EQ(missing.loadNodeTreeFromFile(path16(dir / "none.xml").c_str(), 3), QZNodeClassW::kReadFileFailed);
  EXPECT_EQ(missing.errors, nullptr);

  // UTF-8 declared, and UTF-16 LE with a byte-order mark: the same tree.
  writeFileBytes(dir / "utf8.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r n=\"caf\xC3\xA9\"><x>\xE2\x82\xAC</x></r>\r\n");
  QZNodeClassW fromUtf8;
  EXPECT_EQ(fromUtf8.loadNodeTreeFromFile(path16(dir / "utf8.xml").c_str(), 2), 2);
  EXPECT_EQ(dumpChildren(fromUtf8), "r(n=caf\\u00E9){x{T\"\\u20AC\"}}");

  std::u16string text = u"\uFEFF<r n=\"caf\u00E9\"><x>\u20AC</x></r>";
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  writeFileBytes(dir / "utf16.xml", bytes);
  QZNodeClassW fromUtf16;
  EXPECT_EQ(fromUtf16.loadNodeTreeFromFile((u"\"" + path16(dir / "utf16.xml") + u"\"").c_str(), 2), 2);
  EXPECT_EQ(dumpChildren(fromUtf16), dumpChildren(fromUtf8));
}

// Without a byte-order mark or a declared encoding a file is UTF-8 when its bytes are; otherwise
// the system code page. A mark or a declaration decides on its own.
TEST(QZNodeReader, FileEncodings) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* tree;
  } cases[] = {
      {"UTF-8 without declaration", "<fontconfig><f n=\"caf\xC3\xA9\">\xE6\x96\x87 \xF0\x9F\x98\x80</f></fontconfig>\n",
       "fontconfig{f(n=caf\\u00E9){T\"\\u6587 \\uD83D\\uDE00\"}}"},
      {"UTF-8 declaration without encoding", "<?xml version=\"1.0\"?>\n<r n=\"\xE2\x82\xAC\"/>\n", "r(n=\\u20AC)"},
      {"windows-1252 without declaration", "<r n=\"caf\xE9\">\x80 \x93q\x94</r>\n",
       "r(n=caf\\u00E9){T\"\\u20AC \\u201Cq\\u201D\"}"},
      {"windows-1252 declaration without encoding", "<?xml version=\"1.0\"?>\r\n<r n=\"\xE9\"/>\r\n", "r(n=\\u00E9)"},
      {"declared ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r n=\"\xE9\"/>\n", "r(n=\\u00E9)"},
      {"declared windows-1252, bytes that are also UTF-8",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<r n=\"\xC3\xA9\"/>\n", "r(n=\\u00C3\\u00A9)"},
      {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r n=\"\xC3\xA9\"/>\n", "r(n=\\u00E9)"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF<r n=\"\xC3\xA9\"/>\n", "r(n=\\u00E9)"},
      {"ASCII only", "<r n=\"plain\"/>\n", "r(n=plain)"},
  };
  TempDir dir;
  const std::filesystem::path file = dir / "enc.xml";
  for (const Case& c : cases) {
    writeFileBytes(file, c.bytes);
    QZNodeClassW tree;
    EXPECT_EQ(tree.loadNodeTreeFromFile(path16(file).c_str(), 2), 2) << c.what;
    EXPECT_EQ(dumpChildren(tree), c.tree) << c.what;
  }
  // A declared UTF-8 file with bytes that are not UTF-8 is still refused.
  writeFileBytes(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r n=\"\xE9\"/>\n");
  QZNodeClassW refused;
  EXPECT_EQ(refused.loadNodeTreeFromFile(path16(file).c_str(), 2), QZNodeClassW::kReadFileFailed);
}

// Reading a file frees the lines already read as it goes; what it builds and reports must be what
// a read of the same file's lines in a store gives, line numbers of late errors included.
TEST(QZNodeReader, FileReadsLikeItsLoadedLines) {
  std::string rows;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    rows += " <t u=\"p" + n + "?a=1&amp;b=2\" f=\"7\">\r\n  <!-- row " + n + " -->\r\n  <n>Caf\xC3\xA9 &#233; &lt;" + n +
            "&gt;</n>\r\n  <o a=\"x\"\r\n     b='y' />\r\n </t>\r\n";
  }
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<list v=\"2\">\r\n";
  const std::string cases[] = {
      head + rows + "</list>\r\n",
      head + rows + " <!-- a comment\r\n over lines -->\r\n text\r\n over lines <e/>\r\n <![CDATA[\r\nx]]>\r\n</list>",
      head + rows + " <bad x>\r\n</list>\r\n",                 // missing '=' on a late line
      head + rows + " <a>\r\n </b>\r\n</list>\r\n",            // misplaced end tag
      head + rows + " <!-- never closed\r\n\r\n",                // open comment at the end
      head + rows,                                             // end of file before </list>
      "\xEF\xBB\xBF<?xml version=\"1.0\"?><a>\n<b/>\n</a>\n<c/>\n",  // content right after the declaration
  };
  TempDir dir;
  const std::filesystem::path file = dir / "rows.xml";
  for (const std::string& bytes : cases) {
    writeFileBytes(file, bytes);
    for (int flags : {0, 2, 3, 6}) {
      QZNodeClassW fromFile;
      const int fileResult = fromFile.loadNodeTreeFromFile(path16(file).c_str(), flags);

      FileStoreW store;
      ASSERT_EQ(store.loadFile(path16(file).c_str(), u"rb", -1, FileStoreW::kLoadDetectCharset), FileStoreW::kSuccess);
      QZNodeClassW fromStore;
      const int storeResult = fromStore.loadNodeTree(store, flags | QZNodeClassW::kLoadSkipDeclaration);

      const std::string where = bytes.substr(bytes.size() > 40 ? bytes.size() - 40 : 0) + " flags " + std::to_string(flags);
      EXPECT_EQ(fileResult, storeResult) << where;
      EXPECT_EQ(dump(fromFile), dump(fromStore)) << where;
      EXPECT_EQ(fromFile.errors ? fromFile.errors->formatted() : u"", fromStore.errors ? fromStore.errors->formatted() : u"")
          << where;
    }
  }
  // A late error names its own line.
  writeFileBytes(file, cases[2]);
  QZNodeClassW bad;
  EXPECT_EQ(bad.loadNodeTreeFromFile(path16(file).c_str(), 3), QZNodeClassW::kReadChildFailed);
  ASSERT_NE(bad.errors, nullptr);
  EXPECT_NE(bad.errors->formatted().find(u"missing '=' for attribute \"x\" for tag \"bad\" near/on line 243"),
            std::u16string::npos)
      << narrow(bad.errors->formatted());
}

// ===== The writer ============================================================================

TEST(QZNodeWriter, GoldenExampleFile) {
  TempDir dir;
  auto tree = exampleTree();
  const std::filesystem::path out = dir / "example.xml";
  EXPECT_EQ(tree->saveNodeTreeToFile(StrStoreW(path16(out)), 65001, 0, 0, 1), 0);
  EXPECT_EQ(readFileBytes(out), readFileBytes(sourceDir() / "tests/core/fixtures/nodetree/writer_example.xml"));
}

TEST(QZNodeWriter, DeclarationAndByteOrderMark) {
  TempDir dir;
  auto tree = exampleTree();
  tree->removeChildElements(u"t");
  tree->removeChildElements(u"o");
  struct Case {
    int codePage;
    int preamble;
    unsigned flags;
    std::string bytes;
  } cases[] = {
      {65001, 0, 1, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r v=\"8\" />\r\n"},
      {65001, 0, 2, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r v=\"8\" />\r\n"},
      {65001, 1, 1, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r v=\"8\" />\r\n"},
      {1252, 0, 1, "<?xml version=\"1.0\"?>\r\n<r v=\"8\" />\r\n"},
      {65001, 0, 0, "<r v=\"8\" />\r\n"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path out = dir / "decl.xml";
    EXPECT_EQ(tree->saveNodeTreeToFile(StrStoreW(path16(out)), c.codePage, c.preamble, 0, c.flags), 0);
    EXPECT_EQ(readFileBytes(out), c.bytes) << c.codePage << " " << c.flags;
  }
}

namespace {
int retryWaits = 0;
void countWait(unsigned) { ++retryWaits; }
}  // namespace

TEST(QZNodeWriter, UnwritableFileGivesMinus100) {
  TempDir dir;
  setFileRetryWaitHook(countWait);
  retryWaits = 0;
  auto tree = exampleTree();
  EXPECT_EQ(tree->saveNodeTreeToFile(StrStoreW(path16(dir / "no-such-folder" / "x.xml")), 65001, 0, 0, 1),
            QZNodeClassW::kWriteFailed);
  EXPECT_EQ(retryWaits, 4);  // five attempts
  setFileRetryWaitHook(nullptr);
}

TEST(QZNodeWriter, Layout) {
  struct Case {
    const char* what;
    std::function<void(QZNodeClassW&)> build;  // builds under a kind-0 container
    int indent;
    unsigned flags;
    std::u16string text;
  };
  auto element = [](QZNodeClassW& parent, const char16_t* name) { return parent.addChildElement(name, 0); };
  auto textChild = [](QZNodeClassW& parent, const char16_t* content, uint8_t flags = 0) {
    QZNodeClassW* n = parent.addChildElement(nullptr, 0);
    auto* t = new StrStoreExW();
    t->text.setString(content);
    n->becomeText(t);
    n->flags = flags;
    return n;
  };
  const Case cases[] = {
      {"empty element", [&](QZNodeClassW& c) { element(c, u"e")->setAttributeValue(u"a", u"1", 1); }, 0, 0,
       u"<e a=\"1\" />\r\n"},
      {"separate end tag",
       [&](QZNodeClassW& c) {
         QZNodeClassW* e = element(c, u"e");
         e->setAttributeValue(u"a", u"1", 1);
         e->endTagFlags = 2;
       },
       0, 0, u"<e a=\"1\"></e>\r\n"},
      {"attribute escapes", [&](QZNodeClassW& c) { element(c, u"e")->setAttributeValue(u"v", u"&<>\"'", 1); }, 0, 0,
       u"<e v=\"&amp;&lt;>&quot;'\" />\r\n"},
      {"valueless attribute",
       [&](QZNodeClassW& c) { element(c, u"option")->setAttribute(u"selected", 0, nullptr, 1); }, 0, 0,
       u"<option selected=\"\" />\r\n"},
      {"line breaks and tabs in a value",
       [&](QZNodeClassW& c) { element(c, u"e")->setAttributeValue(u"v", u"a\r\nb\tc\nd", 1); }, 0, 0,
       u"<e v=\"a&#13;&#10;b&#9;c&#10;d\" />\r\n"},
      {"text only", [&](QZNodeClassW& c) { textChild(*element(c, u"e"), u"a<b & c>"); }, 0, 0,
       u"<e>a&lt;b &amp; c&gt;</e>\r\n"},
      {"comment after a tag",
       [&](QZNodeClassW& c) {
         QZNodeClassW* r = element(c, u"r");
         element(*r, u"o");
         textChild(*r, u" note ", QZNodeClassW::kComment);
         element(*r, u"t");
       },
       0, 0, u"<r>\r\n <o /><!-- note -->\r\n <t />\r\n</r>\r\n"},
      {"comment dashes apart",
       [&](QZNodeClassW& c) { textChild(c, u"--a-->b-", QZNodeClassW::kComment); }, 0, 0,
       u"<!--- -a- ->b- -->\r\n"},
      {"CDATA split", [&](QZNodeClassW& c) { textChild(c, u"x]]>y<&", QZNodeClassW::kCData); }, 0, 0,
       u"<![CDATA[x]]]]><![CDATA[>y<&]]>\r\n"},
      {"markup form", [&](QZNodeClassW& c) { textChild(c, u"!DOCTYPE x", QZNodeClassW::kComment | 0x08); }, 0, 0,
       u"<!DOCTYPE x>\r\n"},
      {"bracket form", [&](QZNodeClassW& c) { textChild(c, u"?php ?", QZNodeClassW::kCData | 0x20); }, 0, 0,
       u"<?php ?>\r\n"},
      {"one line", [&](QZNodeClassW& c) { c.addChildElement(nullptr, 0)->copyFrom(*exampleTree()); }, -1, 1,
       u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r v=\"8\"><o /><t x=\"1\"><f /></t></r>\r\n"},
      {"inline subtree",
       [&](QZNodeClassW& c) {
         QZNodeClassW* r = c.addChildElement(nullptr, 0);
         r->copyFrom(*exampleTree());
         r->flags = QZNodeClassW::kInlineSubtree;
       },
       0, 0, u"<r v=\"8\"><o /><t x=\"1\"><f /></t></r>\r\n"},
      {"end tags after a blank", [&](QZNodeClassW& c) { c.addChildElement(nullptr, 0)->copyFrom(*exampleTree()); },
       0, 0x10, u"<r v=\"8\">\r\n <o />\r\n <t x=\"1\">\r\n  <f /> </t> </r>\r\n"},
      {"container children at its indentation",
       [&](QZNodeClassW& c) {
         element(c, u"a");
         element(*c.addChildElement(nullptr, 0), u"b");
       },
       0, 0, u"<a />\r\n<b />\r\n"},
      {"deeper indentation", [&](QZNodeClassW& c) { element(*element(c, u"a"), u"b"); }, 2, 0,
       u"<a>\r\n   <b />\r\n  </a>\r\n"},
  };
  for (const Case& c : cases) {
    QZNodeClassW container;
    c.build(container);
    EXPECT_EQ(narrow(writtenText(container, c.indent, c.flags)), narrow(c.text)) << c.what;
  }
}

TEST(QZNodeWriter, ReadWhiteSpaceIsWrittenBesidesTheLayout) {
  // White space read from a file stays in the tree and is written besides the writer's own
  // indentation; an end tag at indent 0 after a closed block gets an empty line.
  ReadResult r = readText(u"<r>\n <a/>\n</r>");
  ASSERT_EQ(r.result, 2);
  EXPECT_EQ(narrow(writtenText(*r.root)), narrow(u"<r>\r\n \r\n <a />\r\n\r\n</r>\r\n"));
}

// A program-built tree with every text that needs care on output.
std::unique_ptr<QZNodeClassW> trickyTree() {
  auto list = std::make_unique<QZNodeClassW>();
  list->setAttribute(u"list", 0, nullptr, 1);
  list->setAttributeValue(u"version", u"2", 1);
  QZNodeClassW* item = list->addChildElement(u"item", 0);
  item->setAttributeValue(u"v", u"a\r\nb\tc", 1);
  item->setAttributeValue(u"q", u"say \"hi\" & <go> 'now'", 1);
  item->setAttribute(u"bare", 0, nullptr, 1);
  item->setAttributeValue(u"intl", u"caf\u00E9 \u20AC \U0001F600", 1);
  item->setAttributeValue(u"ref", u"&amp;", 1);
  QZNodeClassW* note = list->addChildElement(u"note", 0);
  auto* t = new StrStoreExW();
  t->text.setString(u"x < y & z \u00E9");
  note->addChildElement(nullptr, 0)->becomeText(t);
  QZNodeClassW* comment = list->addChildElement(nullptr, 0);
  comment->becomeText(new StrStoreExW());
  comment->text->text.setString(u"--a-->b-");
  comment->flags = QZNodeClassW::kComment;
  QZNodeClassW* cdata = list->addChildElement(nullptr, 0);
  cdata->becomeText(new StrStoreExW());
  cdata->text->text.setString(u"x]]>y");
  cdata->flags = QZNodeClassW::kCData;
  list->addChildElement(u"empty", 0)->endTagFlags = 1;
  list->addChildElement(u"deep", 0)->addChildElement(u"deeper", 0)->setAttributeValue(u"n", u"1", 1);
  return list;
}

constexpr const char* kTrickyReadBack =
    "list(version=2){item(v=a\r\nb\tc,q=say \"hi\" & <go> 'now',bare=,intl=caf\\u00E9 \\u20AC \\uD83D\\uDE00,"
    "ref=&amp;);note{T\"x < y & z \\u00E9\"};!T\"- -a- ->b- \";#T\"x]]\";#T\">y\";empty;deep{deeper(n=1)}}";

TEST(QZNodeWriter, ANulCharacterFailsTheSaveAndSaysWhere) {
  // Written, a text would end at its U+0000 and the rest would be lost without a word.
  const std::u16string withNul(u"a\0b", 3);
  auto nulStore = [&] {
    auto* s = new StrStoreW(0, size_t(0));
    s->setStringAndStringLength(withNul.data(), static_cast<int>(withNul.size()));
    return s;
  };
  struct Case {
    const char* what;
    std::function<void(QZNodeClassW&)> spoil;  // puts a U+0000 into the tree under the root "list"
    const char16_t* where;
  };
  const Case cases[] = {
      {"a text",
       [&](QZNodeClassW& list) {
         auto* t = new StrStoreExW();
         t->text.setStringAndStringLength(withNul.data(), static_cast<int>(withNul.size()));
         list.addChildElement(u"note", 0)->addChildElement(nullptr, 0)->becomeText(t);
       },
       u"a text in the element \"note\""},
      {"a comment",
       [&](QZNodeClassW& list) {
         QZNodeClassW* c = list.addChildElement(nullptr, 0);
         auto* t = new StrStoreExW();
         t->text.setStringAndStringLength(withNul.data(), static_cast<int>(withNul.size()));
         c->becomeText(t);
         c->flags = QZNodeClassW::kComment;
       },
       u"a text in the element \"list\""},
      {"a line of a text block",
       [&](QZNodeClassW& list) {
         auto* lines = new FileStoreW();
         lines->addText(u"first", 0);
         StrStoreW* line = nulStore();
         lines->lines.add(line);
         list.addChildElement(u"deep", 0)
             ->addChildElement(u"deeper", 0)
             ->addChildElement(nullptr, 0)
             ->becomeTextBlock(lines);
       },
       u"a text in the element \"deeper\""},
      {"an attribute value",
       [&](QZNodeClassW& list) {
         std::unique_ptr<StrStoreW> v(nulStore());
         list.addChildElement(u"item", 0)
             ->setAttribute(u"v", QZNodeClassW::kNameWide, v.get(),
                            QZNodeClassW::kAttrValueStrStore | QZNodeClassW::kAttrFinalValue);
       },
       u"the value of the attribute \"v\" of the element \"item\""},
      {"an attribute name",
       [&](QZNodeClassW& list) {
         std::unique_ptr<StrStoreW> n(nulStore());
         list.addChildElement(u"item", 0)
             ->setAttribute(n.get(), QZNodeClassW::kNameStrStore, nullptr, QZNodeClassW::kAttrNoValue);
       },
       u"the name of an attribute of the element \"item\""},
      {"an element name",
       [&](QZNodeClassW& list) {
         std::unique_ptr<StrStoreW> n(nulStore());
         list.addChildElement(u"x", 0)
             ->addChildElement(nullptr, 0)
             ->setAttribute(n.get(), QZNodeClassW::kNameStrStore, nullptr, QZNodeClassW::kAttrNoValue);
       },
       u"the name of an element in the element \"x\""},
  };
  TempDir dir;
  const std::filesystem::path file = dir / "list.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto tree = trickyTree();
    c.spoil(*tree);
    writeFileBytes(file, "old");
    EXPECT_EQ(tree->saveNodeTreeToFile(StrStoreW(path16(file)), 65001, 0, 0, 1), QZNodeClassW::kWriteFailed);
    EXPECT_EQ(readFileBytes(file), "old");
    ASSERT_NE(tree->errors, nullptr);
    EXPECT_EQ(tree->errors->code, QZNodeClassW::kErrNulCharacter);
    EXPECT_EQ(tree->errors->formatted(), u"2026121400: QZNodeClassW::saveNodeTreeToFile(): " +
                                             std::u16string(c.where) +
                                             u" holds the character U+0000, which the file cannot hold; \"" +
                                             path16(file) + u"\" was not written");
  }
}

TEST(QZNodeWriter, ProgramBuiltTreesReadBack) {
  auto tree = trickyTree();
  QZNodeClassW container;
  container.addChildElement(nullptr, 0)->copyFrom(*tree);
  for (unsigned flags : {0u, 1u}) {
    const std::u16string text = writtenText(container, 0, flags);
    ReadResult back = readText(text.c_str());
    EXPECT_EQ(back.result, 2) << narrow(text);
    EXPECT_EQ(back.error(), u"");
    EXPECT_EQ(dumpChildren(*back.root, true), kTrickyReadBack) << narrow(text);
  }

  // Through a UTF-8 file, as the program saves its lists, with and without the declaration, and
  // with a byte-order mark: every character comes back.
  TempDir dir;
  const std::filesystem::path file = dir / "list.xml";
  for (auto [preamble, flags] : {std::pair{0, 1u}, std::pair{0, 0u}, std::pair{1, 0u}}) {
    ASSERT_EQ(tree->saveNodeTreeToFile(StrStoreW(path16(file)), 65001, preamble, 0, flags), 0);
    QZNodeClassW fromFile;
    EXPECT_EQ(fromFile.loadNodeTreeFromFile(path16(file).c_str(), 3), 2) << preamble << flags;
    EXPECT_EQ(dumpChildren(fromFile, true), kTrickyReadBack) << preamble << flags;
  }

  // Read back without text nodes and written again, the text settles at once.
  auto rewrite = [](const std::u16string& text) {
    QZNodeClassW noText;
    auto store = storeOf(text.c_str());
    EXPECT_EQ(noText.loadNodeTree(*store, 7), 2);
    return writtenText(noText, 0, 1);
  };
  const std::u16string once = rewrite(writtenText(container, 0, 1));
  EXPECT_EQ(narrow(rewrite(once)), narrow(once));
}

TEST(QZNodeWriter, TextBeforeAnElementReadsBackAsBlock) {
  QZNodeClassW container;
  QZNodeClassW* p = container.addChildElement(u"p", 0);
  auto* t = new StrStoreExW();
  t->text.setString(u"lead");
  p->addChildElement(nullptr, 0)->becomeText(t);
  p->addChildElement(u"c", 0);
  const std::u16string text = writtenText(container);
  EXPECT_EQ(narrow(text), "<p>lead\r\n <c />\r\n</p>\r\n");
  ReadResult back = readText(text.c_str());
  EXPECT_EQ(back.children(), "p{B[\"lead\",\" \"]+;c;B[\"\"]}");
}

TEST(QZNodeWriter, XmllintAcceptsWhatIsWritten) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  TempDir dir;
  const std::filesystem::path report = dir / "xmllint.txt";
  auto check = [&](const std::filesystem::path& file) {
    const std::string command = "xmllint --noout '" + file.string() + "' >'" + report.string() + "' 2>&1";
    return std::system(command.c_str());
  };
  const std::filesystem::path file = dir / "tricky.xml";
  ASSERT_EQ(trickyTree()->saveNodeTreeToFile(StrStoreW(path16(file)), 65001, 0, 0, 1), 0);
  EXPECT_EQ(check(file), 0) << readFileBytes(file) << readFileBytes(report);

  // A multi-line comment and CDATA block, as the reader makes them.
  ReadResult blocks = readText(u"<r>\n<!--a--\n-b-->\n<![CDATA[1]]\n>2]]>\n</r>");
  ASSERT_EQ(blocks.result, 2);
  const std::filesystem::path blockFile = dir / "blocks.xml";
  ASSERT_EQ(blocks.root->saveNodeTreeToFile(StrStoreW(path16(blockFile)), 65001, 0, 0, 1), 0);
  EXPECT_EQ(check(blockFile), 0) << readFileBytes(blockFile) << readFileBytes(report);

  // The check itself is real: a comment holding "--" is refused.
  writeFileBytes(dir / "bad.xml", "<r><!-- a -- b --></r>\n");
  EXPECT_NE(check(dir / "bad.xml"), 0);
}
