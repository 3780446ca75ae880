// The node tree writer: a tree becomes text lines in the reader's format, one start tag per line
// indented one space per level, texts and comments right after the preceding tag, end tags under
// their start tags unless the element holds text only. What it writes reads back: attribute
// values keep their line breaks and tabs as numeric references, an attribute without a value is
// written with an empty one, a comment's "--" is written apart and a CDATA text holding "]]>" is
// split over two sections. A tree that holds U+0000 anywhere is not written at all (a line would
// end there): the save fails and says where.
#include "core/qznodewriter.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char16_t* kUtf8Declaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char16_t* kPlainDeclaration = u"<?xml version=\"1.0\"?>";

// Adds a text to the output; the store takes the text over.
void emit(FileStoreW& out, std::unique_ptr<StrStoreW> text, unsigned options) {
  StrStoreW* raw = text.release();
  out.addText(&raw, options);
}

void emit(FileStoreW& out, const char16_t* text, unsigned options) {
  emit(out, std::make_unique<StrStoreW>(text), options);
}

void append(StrStoreW& out, std::u16string_view text) {
  if (!text.empty()) out.append(text.data(), static_cast<int>(text.size()));
}

// The markup forms of comments and CDATA texts: the text between "<" and ">", unchanged.
void appendBracketed(StrStoreW& out, std::u16string_view text) {
  append(out, u"<");
  append(out, text);
  append(out, u">");
}

// Comment text that reads back as one comment: a blank goes between two dashes, and after a dash
// that would otherwise run into the closing "-->".
void appendCommentText(StrStoreW& out, std::u16string_view text, bool beforeTerminator) {
  size_t start = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == u'-' && text[i + 1] == u'-') {
      append(out, text.substr(start, i + 1 - start));
      append(out, u" ");
      start = i + 1;
    }
  }
  append(out, text.substr(start));
  if (beforeTerminator && !text.empty() && text.back() == u'-') append(out, u" ");
}

// CDATA text that reads back whole: every "]]>" ends the section after "]]" and a new section
// begins with ">".
void appendCDataText(StrStoreW& out, std::u16string_view text) {
  size_t start = 0;
  for (size_t at = text.find(u"]]>"); at != std::u16string_view::npos; at = text.find(u"]]>", start)) {
    append(out, text.substr(start, at + 2 - start));
    append(out, u"]]><![CDATA[");
    start = at + 2;
  }
  append(out, text.substr(start));
}

// Text outside markup: "&", "<" and ">" escaped.
void appendEscapedText(StrStoreW& out, std::u16string_view text) {
  StrStoreW source(0, size_t(0));
  source.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
  StrStoreW escaped(0, size_t(0));
  escaped.htmlEscape(source, nullptr, 4);
  out += escaped;
}

std::u16string_view textOf(const StrStoreW* s) { return s ? s->view() : std::u16string_view(); }

bool holdsNul(std::u16string_view text) {
  return text.find(u'\0') != std::u16string_view::npos;
}

// Where the tree holds U+0000, which a line of the file cannot hold (written, the text would end
// there): a description of the place, or empty when there is none. The walk keeps its own stack,
// so a deep tree costs no recursion.
std::u16string findNulCharacter(QZNodeClassW& root) {
  std::vector<std::pair<QZNodeClassW*, const StrStoreExW*>> pending{{&root, nullptr}};  // node, its element
  while (!pending.empty()) {
    QZNodeClassW* node = pending.back().first;
    const StrStoreExW* element = pending.back().second;
    pending.pop_back();
    auto inElement = [](const StrStoreExW* name, const char16_t* relation = u" of") {
      return name ? relation + (u" the element \"" + std::u16string(name->text.view()) + u"\"")
                  : std::u16string(u" at the top");
    };
    switch (node->kind) {
      case QZNodeClassW::kElement: {
        const StrStoreExW* name = node->name();
        if (name && holdsNul(name->text.view()))
          return u"the name of an element" + inElement(element, u" in");
        element = name;
        for (uint32_t i = 1; i < node->attributeCount(); ++i) {
          QZNodeAttribute* record = node->element->attributes->items[i];
          if (!record) continue;
          if (holdsNul(record->name.text.view())) return u"the name of an attribute" + inElement(element);
          if (holdsNul(textOf(record->value())))
            return u"the value of the attribute \"" + std::u16string(record->name.text.view()) + u"\"" +
                   inElement(element);
        }
        break;
      }
      case QZNodeClassW::kText:
        if (node->text && holdsNul(node->text->text.view())) return u"a text" + inElement(element, u" in");
        break;
      case QZNodeClassW::kTextBlock:
        if (node->textBlock)
          for (uint32_t i = 0; i < node->textBlock->lines.inarray; ++i)
            if (holdsNul(textOf(node->textBlock->lines.items[i])))
              return u"a text" + inElement(element, u" in");
        break;
      default:
        break;
    }
    for (uint32_t i = node->childCount(); i > 0; --i)
      if (QZNodeClassW* child = node->childAt(i - 1)) pending.emplace_back(child, element);
  }
  return std::u16string();
}

}  // namespace

void QZNodeWriter::writeIndent(QZNodeWriter& ctx) {
  ctx.pending.setString(u"\n");
  for (int i = 0; i < ctx.indent; ++i) ctx.pending.append(u" ", 1);
}

int QZNodeClassW::getAttributeQuoted(StrStoreW& out, int mode, int index, int quoteFlags) const {
  const QZNodeAttribute* record = nullptr;
  const uint32_t count = attributeCount();
  if (mode == 1)
    record = count ? element->attributes->items[0] : nullptr;
  else if (index >= 0 && static_cast<uint32_t>(index) < count)
    record = element->attributes->items[index];
  if (!record || mode < 1 || mode > 3) {
    out.setString(u"\"\"");
    return -2;
  }

  StrStoreW body(0, size_t(0));
  if (mode == 3) {
    const StrStoreW* v = const_cast<QZNodeAttribute*>(record)->value();
    if (v) {
      body.htmlEscape(*v, nullptr, 10);
      // Line breaks and tabs as references, so that the value does not break over lines.
      body.replaceAll(u"\r", u"&#13;");
      body.replaceAll(u"\n", u"&#10;");
      body.replaceAll(u"\t", u"&#9;");
    }
  } else {
    body = record->name.text;
  }

  if (quoteFlags & 1) {
    out.setString(u"\"");
    out += body;
    out.append(u"\"", 1);
  } else {
    out.takeFieldsFrom(body);
  }
  return 0;
}

void QZNodeClassW::writeNodeText(QZNodeWriter& ctx) {
  if (!ctx.out) return;
  FileStoreW& out = *ctx.out;

  switch (kind) {
    case kElement: {
      auto line = std::make_unique<StrStoreW>(u"<");
      const StrStoreExW* elementName = name();
      if (elementName) *line += elementName->text;
      const uint32_t count = attributeCount();
      StrStoreW quoted;
      for (uint32_t i = 1; isElement && i < count; ++i) {
        const QZNodeAttribute* record = element->attributes->items[i];
        if (!record) continue;
        line->append(u" ", 1);
        *line += record->name.text;
        // Also an attribute without a value gets "=" and an empty value: the reader takes no
        // attribute without one.
        getAttributeQuoted(quoted, 3, static_cast<int>(i), 1);
        line->append(u"=", 1);
        *line += quoted;
      }
      if (childCount() == 0 && endTagFlags == 0) line->append(u" /", 2);
      line->append(u">", 1);
      if (ctx.indent >= 0 && out.lines.inarray > 0) {
        if (ctx.indent > 0) {
          QZNodeWriter::writeIndent(ctx);
          emit(out, std::make_unique<StrStoreW>(ctx.pending), FileStoreW::kAddLeaveOpen);
          emit(out, std::move(line), FileStoreW::kAddLeaveOpen);
        } else {
          emit(out, std::move(line), FileStoreW::kAddStartNewLine | FileStoreW::kAddLeaveOpen);
        }
      } else {
        emit(out, std::move(line), FileStoreW::kAddLeaveOpen);
      }
      break;
    }

    case kTextBlock: {
      if (!textBlock) break;
      const uint32_t n = textBlock->lines.inarray;
      const bool lastOpen = n > 0 && textBlock->settings[2] == 1;
      const bool comment = flags & kComment;
      const bool cdata = !comment && (flags & kCData);
      const bool markup = comment && (flags & kMarkupForm);
      for (uint32_t i = 0; i < n; ++i) {
        const std::u16string_view lineText = textOf(textBlock->lines.items[i]);
        const bool first = i == 0;
        const bool last = i + 1 == n;
        auto piece = std::make_unique<StrStoreW>(0, size_t(0));
        if (comment) {
          if (first) append(*piece, markup ? u"<" : u"<!--");
          if (markup)
            append(*piece, lineText);
          else
            appendCommentText(*piece, lineText, last);
          if (last) append(*piece, markup ? u">" : u"-->");
        } else if (cdata) {
          if (first) append(*piece, u"<![CDATA[");
          appendCDataText(*piece, lineText);
          if (last) append(*piece, u"]]>");
        } else {
          appendEscapedText(*piece, lineText);
        }
        emit(out, std::move(piece), last && lastOpen ? FileStoreW::kAddLeaveOpen : 0u);
      }
      break;
    }

    case kText: {
      const std::u16string_view content = text ? text->text.view() : std::u16string_view();
      auto piece = std::make_unique<StrStoreW>(0, size_t(0));
      if (flags & kComment) {
        if (flags & kMarkupForm) {
          appendBracketed(*piece, content);
        } else {
          append(*piece, u"<!--");
          appendCommentText(*piece, content, true);
          append(*piece, u"-->");
        }
      } else if (flags & kCData) {
        if (flags & kBracketForm) {
          appendBracketed(*piece, content);
        } else {
          append(*piece, u"<![CDATA[");
          appendCDataText(*piece, content);
          append(*piece, u"]]>");
        }
      } else {
        appendEscapedText(*piece, content);
      }
      emit(out, std::move(piece), FileStoreW::kAddLeaveOpen);
      break;
    }

    default:
      break;
  }
}

void QZNodeClassW::writeNodeTree(QZNodeWriter& ctx) {
  if (!ctx.out) return;
  FileStoreW& out = *ctx.out;

  if (ctx.flags & QZNodeWriter::kDeclaration) {
    emit(out, kUtf8Declaration, 0);
    ctx.flags &= ~(QZNodeWriter::kDeclaration | QZNodeWriter::kHeader);
  } else if ((ctx.flags & QZNodeWriter::kHeader) && ctx.header) {
    emit(out, std::make_unique<StrStoreW>(*ctx.header), 0);
    ctx.flags &= ~(QZNodeWriter::kDeclaration | QZNodeWriter::kHeader);
  }

  writeNodeText(ctx);

  const uint32_t count = childCount();
  for (uint32_t i = 0; i < count; ++i) {
    QZNodeClassW* child = children->items[i];
    if (!child) continue;
    const int saved = ctx.indent;
    if (flags & kInlineSubtree)
      ctx.indent = -1;
    else if (ctx.indent >= 0)
      ctx.indent += isElement ? 1 : 0;
    child->writeNodeTree(ctx);
    ctx.indent = saved;
  }

  const StrStoreExW* elementName = name();
  if (kind != kElement || !elementName || elementName->text.length == 0) return;
  if (count == 0 && endTagFlags != 1 && endTagFlags != 2) return;

  bool ownLine = false;
  if (ctx.indent >= 0 && !(flags & kInlineSubtree)) {
    for (uint32_t i = 0; i < count; ++i) {
      const QZNodeClassW* child = children->items[i];
      if (child && child->kind != kText) {
        ownLine = true;
        break;
      }
    }
  }
  if (ownLine) {
    if (ctx.flags & QZNodeWriter::kEndTagAfterBlank) {
      emit(out, u" ", FileStoreW::kAddLeaveOpen);
    } else if (ctx.indent == 0) {
      emit(out, u"", 0);
    } else {
      QZNodeWriter::writeIndent(ctx);
      emit(out, std::make_unique<StrStoreW>(ctx.pending), FileStoreW::kAddLeaveOpen);
    }
  }
  auto endTag = std::make_unique<StrStoreW>(u"</");
  *endTag += elementName->text;
  endTag->append(u">", 1);
  emit(out, std::move(endTag), FileStoreW::kAddLeaveOpen);
}

int QZNodeClassW::saveNodeTreeToFile(const StrStoreW& path, int codePage, int preamble, int indent,
                                     unsigned saveFlags) {
  FileStoreW store;
  QZNodeWriter ctx;
  ctx.out = &store;
  ctx.indent = indent;
  ctx.flags = saveFlags;
  StrStoreW header;
  if (saveFlags & (QZNodeWriter::kDeclaration | QZNodeWriter::kHeader)) {
    header.setString(codePage == 65001 ? kUtf8Declaration : kPlainDeclaration);
    ctx.header = &header;
    ctx.flags = (saveFlags & ~(QZNodeWriter::kDeclaration | QZNodeWriter::kHeader)) | QZNodeWriter::kHeader;
  }
  const std::u16string nulAt = findNulCharacter(*this);
  if (!nulAt.empty()) {
    std::u16string message = u"QZNodeClassW::saveNodeTreeToFile(): " + nulAt +
                             u" holds the character U+0000, which the file cannot hold; \"";
    message += path.view();
    message += u"\" was not written";
    errorRecord().setError(kErrNulCharacter, message);
    return kWriteFailed;
  }
  writeNodeTree(ctx);
  if (store.writeFileWithMode(path, codePage, preamble, nullptr, 0) < 0) return kWriteFailed;
  return 0;
}
