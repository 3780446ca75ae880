// Fuzz target for the node tree reader: any text reads without a crash, within the nesting
// limit, with an error record exactly when the result says so; and a tree whose element and
// attribute names are XML names, once read, is written out and reads back to the same elements,
// attribute values, texts, comments and CDATA sections (white space aside, which the writer's
// layout adds). Input bytes become UTF-16 units one by one, except that a byte from 0xF0 up and
// the two after it make one unit, high byte first (fuzzinput.h). A first byte with bit 7 set also asks the
// reader to pass over texts.
//
// A first byte with bit 6 set takes the other road, through files: the bytes are a file that
// loadNodeTreeFromFile reads (byte-order marks, declared encodings, UTF-8 or the system code page);
// the tree is saved with saveNodeTreeToFile (bit 5: with a byte-order mark, bit 4: with the
// declaration, bit 3: end tags after a blank, bit 2: all on one line) and read back from that file
// to the same content.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/charclass.h"
#include "core/filestorew.h"
#include "core/markup.h"
#include "core/qznodeclassw.h"
#include "core/qznodewriter.h"
#include "fuzzinput.h"

namespace {

bool isSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool isXmlName(const StrStoreW& name) {
  if (name.length == 0) return false;
  const char16_t* p = name.c_str();
  const char16_t c = p[0];
  const bool start = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' ||
                     isXmlNameStartCharExt(c) || isSurrogate(c);
  if (!start) return false;
  for (uint32_t i = 1; i < name.length; ++i)
    if (!isXmlNameChar(p[i]) && !isSurrogate(p[i])) return false;
  return true;
}

bool namesAreXmlNames(const QZNodeClassW& node) {
  if (node.kind == QZNodeClassW::kElement) {
    for (uint32_t i = 0; i < node.attributeCount(); ++i)
      if (!isXmlName(node.element->attributes->items[i]->name.text)) return false;
  }
  for (uint32_t i = 0; i < node.childCount(); ++i)
    if (!namesAreXmlNames(*node.childAt(i))) return false;
  return true;
}

int elementDepth(const QZNodeClassW& node) {
  int deepest = 0;
  for (uint32_t i = 0; i < node.childCount(); ++i) {
    int d = elementDepth(*node.childAt(i));
    if (d > deepest) deepest = d;
  }
  return deepest + (node.kind == QZNodeClassW::kElement ? 1 : 0);
}

void appendWithoutSpace(std::u16string& out, std::u16string_view text) {
  for (char16_t c : text)
    if (!isSystemWhiteSpace(c)) out += c;
}

std::u16string contentOf(const QZNodeClassW& node) {
  std::u16string out;
  if (node.kind == QZNodeClassW::kText && node.text) appendWithoutSpace(out, node.text->text.view());
  if (node.kind == QZNodeClassW::kTextBlock && node.textBlock)
    for (uint32_t i = 0; i < node.textBlock->lines.inarray; ++i)
      appendWithoutSpace(out, node.textBlock->lines.items[i]->view());
  return out;
}

// The tree as one text in which runs of adjacent texts are joined and white space is dropped.
void canonical(QZNodeClassW& node, std::u16string& out) {
  if (node.kind == QZNodeClassW::kElement) {
    out += u"<" + node.name()->text.toU16String();
    for (uint32_t i = 1; i < node.attributeCount(); ++i) {
      QZNodeAttribute* a = node.element->attributes->items[i];
      const StrStoreW* v = a->value();
      out += u" " + a->name.text.toU16String() + u"=[" + (v ? v->toU16String() : u"") + u"]";
    }
    out += u">";
  }
  std::u16string run;
  auto flushRun = [&] {
    if (!run.empty()) out += u"T(" + run + u")";
    run.clear();
  };
  for (uint32_t i = 0; i < node.childCount(); ++i) {
    QZNodeClassW& child = *node.childAt(i);
    const bool isText = child.kind == QZNodeClassW::kText || child.kind == QZNodeClassW::kTextBlock;
    if (isText && !(child.flags & (QZNodeClassW::kComment | QZNodeClassW::kCData))) {
      run += contentOf(child);
      continue;
    }
    flushRun();
    if (isText) {
      out += (child.flags & QZNodeClassW::kComment) ? u"C(" : u"D(";
      out += contentOf(child) + u")";
    } else {
      canonical(child, out);
    }
  }
  flushRun();
  if (node.kind == QZNodeClassW::kElement) out += u"</>";
}

int readAll(QZNodeClassW& root, const std::u16string& text, int flags) {
  FileStoreW source;
  if (!text.empty()) source.addText(text.c_str(), 0);
  source.rewind();
  return root.loadNodeTree(source, flags);
}

void check(bool condition) {
  if (!condition) std::abort();
}

// A folder of this process for the files of the file road.
// Removed when the process ends. In memory where the system offers it: every save is flushed to
// disk, which would otherwise set the pace of the fuzzer.
struct ScratchFolder {
  std::filesystem::path path =
      (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) /
      ("orvane-nodetree-fuzz-" + std::to_string(::getpid()));
  ScratchFolder() { std::filesystem::create_directories(path); }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::filesystem::path& scratchFolder() {
  static const ScratchFolder folder;
  return folder.path;
}

std::u16string wide(const std::filesystem::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

void throughFiles(const uint8_t* data, size_t size) {
  const int flags = (data[0] & 0x80) ? 7 : 3;
  const std::filesystem::path in = scratchFolder() / "in.xml", out = scratchFolder() / "out.xml";
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  QZNodeClassW root;
  const int r = root.loadNodeTreeFromFile(wide(in).c_str(), flags);
  check(r == 2 || r == 1 || (r <= -2 && r >= -10) || r == QZNodeClassW::kReadFileFailed);
  check(elementDepth(root) <= QZNodeClassW::kMaxNestingDepth);
  if (r < 0 || !namesAreXmlNames(root)) return;
  const int preamble = (data[0] & 0x20) ? 1 : 0;
  unsigned writerFlags = (data[0] & 0x10) ? QZNodeWriter::kDeclaration : 0;
  if (data[0] & 0x08) writerFlags |= QZNodeWriter::kEndTagAfterBlank;
  const int indent = (data[0] & 0x04) ? -1 : 1;
  // A text with a lone surrogate (from UTF-16 bytes) has no UTF-8 form: the writer refuses it.
  if (root.saveNodeTreeToFile(StrStoreW(wide(out)), 65001, preamble, indent, writerFlags) != 0) return;
  QZNodeClassW back;
  check(back.loadNodeTreeFromFile(wide(out).c_str(), flags) == 2);
  std::u16string first, second;
  canonical(root, first);
  canonical(back, second);
  check(first == second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  if (size > 0 && (data[0] & 0x40)) {
    throughFiles(data, size);
    return 0;
  }
  const std::u16string text = fuzzinput::units(data, size);
  const int flags = (size > 0 && (data[0] & 0x80)) ? 7 : 3;

  QZNodeClassW root;
  const int r = readAll(root, text, flags);
  check(r == 2 || r == 1 || (r <= -2 && r >= -10));
  check(elementDepth(root) <= QZNodeClassW::kMaxNestingDepth);
  if (r == 2) {
    check(root.errors == nullptr);
  } else {
    check(root.errors && root.errors->isSet && root.errors->code == QZNodeClassW::kErrLoadingChild);
  }
  if (r < 0 || !namesAreXmlNames(root)) return 0;

  FileStoreW written;
  QZNodeWriter ctx;
  ctx.out = &written;
  ctx.indent = 0;
  ctx.flags = QZNodeWriter::kDeclaration;
  root.writeNodeTree(ctx);
  std::u16string again;
  for (uint32_t i = 0; i < written.lines.inarray; ++i) {
    again += written.lines.items[i]->view();
    again += u"\n";
  }

  QZNodeClassW back;
  check(readAll(back, again, flags) == 2);
  std::u16string first, second;
  canonical(root, first);
  canonical(back, second);
  check(first == second);
  return 0;
}
