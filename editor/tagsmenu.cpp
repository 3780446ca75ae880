// The Tags menu's table (see tagsmenu.h).
#include "editor/tagsmenu.h"

#include <QAction>
#include <QObject>
#include <QString>

namespace {

using K = TagsRowKind;

// An element item: "<e>" and "</e>", options 2 in an XHTML document.
constexpr TagsMenuRow element(const char* name, const char* caption, const char* shortcut, const char16_t* tag,
                              const char* hint) {
  TagsMenuRow row;
  row.name = name;
  row.caption = caption;
  row.shortcut = shortcut;
  row.firstPassHint = hint;
  row.element = tag;
  row.xhtmlOptions = 2;
  row.xhtmlTest = true;
  return row;
}

// Fixed texts and options whatever the document.
constexpr TagsMenuRow fixed(const char* name, const char* caption, const char* shortcut, const char* hint,
                            const char16_t* start, const char16_t* end, int options) {
  TagsMenuRow row;
  row.name = name;
  row.caption = caption;
  row.shortcut = shortcut;
  row.firstPassHint = hint;
  row.start = start;
  row.end = end;
  row.options = options;
  row.xhtmlOptions = options;
  return row;
}

// Texts and options chosen by the XHTML test (null XHTML texts: the HTML ones).
constexpr TagsMenuRow tested(const char* name, const char* caption, const char* shortcut, const char* hint,
                             const char16_t* start, const char16_t* end, const char16_t* xhtmlStart,
                             const char16_t* xhtmlEnd, int options, int xhtmlOptions) {
  TagsMenuRow row = fixed(name, caption, shortcut, hint, start, end, options);
  row.xhtmlStart = xhtmlStart;
  row.xhtmlEnd = xhtmlEnd;
  row.xhtmlOptions = xhtmlOptions;
  row.xhtmlTest = true;
  return row;
}

// A character reference: its case is kept; it keeps its designed hint.
constexpr TagsMenuRow entity(const char* name, const char* caption, const char* shortcut, const char* hint,
                             const char16_t* text) {
  TagsMenuRow row = fixed(name, caption, shortcut, nullptr, text, u"", 2);
  row.hint = hint;
  return row;
}

// A declaration: each text with options 3 (keep the case, then a typed line break).
constexpr TagsMenuRow declaration(const char* name, const char* caption, const char* hint, const char16_t* texts) {
  TagsMenuRow row;
  row.kind = K::Declaration;
  row.name = name;
  row.caption = caption;
  row.hint = hint;
  row.start = texts;
  row.options = 3;
  row.xhtmlOptions = 3;
  return row;
}

constexpr TagsMenuRow other(K kind, const char* name, const char* caption, const char* shortcut = "",
                            const char* hint = "", bool visible = true) {
  TagsMenuRow row;
  row.kind = kind;
  row.name = name;
  row.caption = caption;
  row.shortcut = shortcut;
  row.hint = hint;
  row.visible = visible;
  return row;
}

constexpr TagsMenuRow submenu(const char* name, const char* caption, const char* hint = "") {
  return other(K::Submenu, name, caption, "", hint);
}
constexpr TagsMenuRow end() { return other(K::End, "", ""); }
constexpr TagsMenuRow separator() { return other(K::Separator, "", ""); }

#define XML_UTF8 u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
#define XHTML_ROOT u"<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\""

const TagsMenuRow kRows[] = {
    other(K::Placeholder, "TagsInsertAutoEndTag", "Insert Aut&o End Tag", "Ctrl+."),
    other(K::Placeholder, "TagsColor", "Insert &Color", "Alt+I", "Insert a hexadecimal color value. (Alt+I)"),
    other(K::Placeholder, "TagsInsertTimeDateSubmenu", "Insert Time&/Date"),
    other(K::Command, "TagsRepeatLast", "Repeat Last", "F4",
          "Repeat last text insertion or text selection/sort command. (F4)"),
    other(K::Command, "SpTBXItem10", "Hidden Repeat Last for Shift Support", "Shift+F4", "", false),
    separator(),
    submenu("TagsDeclarations", "&Declarations", "HTML, XHTML, XML, and other declarations."),
    declaration("TagsHTML5", "HTML5", "Declaration for HTML5 documents.", u"<!DOCTYPE html>"),
    separator(),
    declaration("TagsHTML401Strict", "HTML 4.01 &Strict",
                "Declaration for HTML documents that don't contain deprecated elements and attributes and do not "
                "use frames.",
                u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"),
    declaration("TagsHTML401Transitional", "HTML 4.01 &Transitional",
                "Declaration for HTML documents that contain deprecated elements and attributes but not frames.",
                u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                u"\"http://www.w3.org/TR/html4/loose.dtd\">"),
    declaration("TagsHTML401Frameset", "HTML 4.01 &Frameset",
                "Declaration for everything in the transitional HTML DTD plus frames. Includes deprecated elements "
                "and attributes.",
                u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" "
                u"\"http://www.w3.org/TR/html4/frameset.dtd\">"),
    separator(),
    declaration("TagsXHTML10Strict", "XHTML 1.0 Strict",
                "Declaration for XHTML documents that don't contain deprecated elements and attributes and do not "
                "use frames.",
                XML_UTF8 u"\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                         u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n" XHTML_ROOT u" lang=\"en\">"),
    declaration("TagsXHTML10Transitional", "XHTML 1.0 Transitional",
                "Declaration for XHTML documents that contain deprecated elements and attributes but not frames.",
                XML_UTF8 u"\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                         u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n" XHTML_ROOT
                         u" lang=\"en\">"),
    declaration("TagsXHTML10Frameset", "XHTML 1.0 Frameset",
                "Declaration for everything in the transitional XHTML DTD plus frames. Includes deprecated "
                "elements and attributes.",
                XML_UTF8 u"\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" "
                         u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd\">\n" XHTML_ROOT u" lang=\"en\">"),
    separator(),
    // XHTML Basic 1.0 has its own command in the window.
    other(K::Placeholder, "TagsXHTMLBasic10", "XHTML Basic 1.0 Declaration", "",
          "Declaration for XHTML Basic 1.0. For simpler documents for simpler devices (like mobile devices)."),
    declaration("TagsXHTMLBasic11", "XHTML Basic 1.1 Declaration",
                "Declaration for XHTML Basic 1.1. For simpler documents for simpler devices (like mobile devices).",
                u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.1//EN\" "
                u"\"http://www.w3.org/TR/xhtml-basic/xhtml-basic11.dtd\">"),
    separator(),
    declaration("XHTML111", "XHTML 1.1",
                "Declaration for XHTML 1.1. XHTML 1.1 removes deprecated elements and attributes from XHTML 1.0.",
                XML_UTF8 u"\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                         u"\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n" XHTML_ROOT u">"),
    separator(),
    declaration("TagsXMLDeclaration", "X&ML 1.0 Declaration", "<?xml version=\"1.0\"?>", u"<?xml version=\"1.0\"?>"),
    declaration("TagsXMLUTF8Declaration", "&XML 1.0 Declaration (UTF-8)",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", XML_UTF8),
    separator(),
    declaration("TagsWMLPrologue", "&WML 1.2 Prologue",
                "First two lines of a WML 1.2 document, including the XML declaration.",
                u"<?xml version=\"1.0\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.2//EN\" "
                u"\"http://www.wapforum.org/DTD/wml12.dtd\">"),
    end(),
    submenu("TagsEntities", "&Entities"),
    entity("TagsEntitiesSpace", "&Non-breaking Space", "Shift+Alt+N", "(Shift+Alt+N)", u"&nbsp;"),
    entity("TagsEntitiesDoubleQuote", "&Double Quote", "Shift+Alt+'", "(Shift+Alt+')", u"&quot;"),
    entity("TagsEntitiesLessThan", "&Less Than", "Shift+Alt+,", "(Shift+Alt+,)", u"&lt;"),
    entity("TagsEntitiesGreaterThan", "&Greater Than", "Shift+Alt+.", "(Shift+Alt+.)", u"&gt;"),
    entity("TagsEntitiesAmpersand", "&Ampersand", "Shift+Alt+7", "(Shift+Alt+7)", u"&amp;"),
    entity("TagsEntitiesCopyright", "&Copyright", "Shift+Alt+C", "(Shift+Alt+C)", u"&copy;"),
    entity("TagsEntitiesTrademark", "&Trademark", "Shift+Alt+T", "(Shift+Alt+T)", u"&#8482;"),
    end(),
    submenu("TagsForms", "&Forms"),
    tested("TagsFormsFORM", "&form", "", "Use to contain an interactive form. HTML 4.01 requires \"action\" attribute.",
           u"<form action=\"", u"\"></form>", nullptr, nullptr, 0, 2),
    tested("TagsFormsINPUT", "&input", "",
           "Specify a field (usually in a form), such as a textbox, checkbox, or radio button field.",
           u"<input type=\"", u"\"></input>", nullptr, nullptr, 0, 2),
    element("TagsFormsOPTION", "option", "", u"option",
            "Specify a selectable choice in a \"select\" tag. Insert with optional end tag."),
    element("TagsFormsSELECT", "&select", "", u"select",
            "Option selector. Must contain at least one \"option\" element."),
    element("TagsFormsTEXTAREA", "&textarea", "", u"textarea", "Multi-line text field."),
    end(),
    submenu("TagsFrames", "F&rames"),
    element("TagsFramesIFRAME", "&iframe", "", u"iframe", "Inline subwindow (floating frame)."),
    separator(),
    element("TagsFramesFRAMESET", "&frameset (avoid)", "", u"frameset",
            "Removed in HTML5. Specify the layout of frames in the main user window in terms of rectangular "
            "subspaces."),
    tested("TagsFramesFRAME", "f&rame (avoid)", "",
           "Removed in HTML5. Define the contents and appearance of a single frame in a frameset.",
           u"<frame src=\"", u"\">", nullptr, u"\" />", 0, 2),
    element("TagsFramesNOFRAMES", "&noframes (avoid)", "", u"noframes",
            "Removed in HTML5. Specify content to display when frames are not used or available."),
    end(),
    submenu("TagsHeadings", "&Headings"),
    element("TagsHeadingsH1", "h&1", "Shift+Alt+1", u"h1", "Heading 1. Most important heading (largest heading font)."),
    element("TagsHeadingsH2", "h&2", "Shift+Alt+2", u"h2", "Heading 2."),
    element("TagsHeadingsH3", "h&3", "Shift+Alt+3", u"h3", "Heading 3."),
    element("TagsHeadingsH4", "h&4", "Shift+Alt+4", u"h4", "Heading 4."),
    element("TagsHeadingsH5", "h&5", "Shift+Alt+5", u"h5", "Heading 5."),
    element("TagsHeadingsH6", "h&6", "Shift+Alt+6", u"h6",
            "Heading 6. Least important heading (smallest heading font)."),
    end(),
    submenu("TagsLists", "&Lists"),
    element("TagsListsOL", "&ol", "Ctrl+Shift+Alt+O", u"ol", "Ordered (numbered) list."),
    element("TagsListsUL", "&ul", "Ctrl+Shift+Alt+U", u"ul", "Unordered (bulleted) list."),
    element("TagsListsLI", "&li", "Ctrl+Shift+L", u"li",
            "Specify a list item in a list. Insert with optional end tag."),
    element("TagsListsDD", "&dd", "", u"dd", "Definition description."),
    element("TagsListsDT", "d&t", "", u"dt", "Definition term."),
    element("TagsListsMENU", "&menu", "", u"menu",
            "Deprecated in HTML 4.01. Consider using a &quot;ul&quot; list instead."),
    end(),
    submenu("TagsMediaEmbedding", "&Media Embedding"),
    element("TagsMediaAPPLET", "&applet", "", u"applet", "Deprecated in HTML 4.01. Insert Java applet."),
    element("TagsMediaEMBED", "&embed", "", u"embed", "Embed an object (not an HTML 4.01 element)."),
    tested("TagsMediaIMG", "&img", "", "Embed an image.", u"<img src=\"", u"\" alt=\"\">", nullptr,
           u"\" alt=\"\" />", 0, 2),
    element("TagsMediaOBJECT", "&object", "", u"object", "Insert a generic embedded object."),
    end(),
    submenu("TagsMetaTags", "Meta Ta&gs"),
    tested("TagsMetaAuthor", "&Author", "", "Author metainformation. Considered mostly useless nowadays.",
           u"<meta name=\"author\" content=\"", u"\">", nullptr, u"\" />", 0, 2),
    tested("TagsMetaCopyright", "&Copyright", "", "Copyright metainformation. Considered mostly useless nowadays.",
           u"<meta name=\"copyright\" content=\"", u"\">", nullptr, u"\" />", 0, 2),
    tested("TagsMetaCSS1", "CSS", "", "Removed in HTML5. This legacy meta tag is considered useless nowadays.",
           u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">", u"",
           u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />", nullptr, 1, 3),
    tested("TagsMetaDescription", "&Description", "",
           "Description metainformation. Sometimes used by search engines when indexing a site.",
           u"<meta name=\"description\" content=\"", u"\">", nullptr, u"\" />", 0, 2),
    tested("TagsMetaKeywords", "&Keywords", "", "Keyword metainformation. Considered mostly useless nowadays.",
           u"<meta name=\"keywords\" content=\"", u"\">", nullptr, u"\" />", 0, 2),
    end(),
    submenu("TagsTables", "&Tables"),
    element("TagsTablesTABLE", "&table", "", u"table", "Insert a table."),
    element("TagsTablesTR", "t&r", "", u"tr", "Specify a table row to contain table cells."),
    element("TagsTablesTH", "t&h", "", u"th", "Table header cell. Usually rendered in bold with a center alignment."),
    element("TagsTablesTD", "t&d", "", u"td", "Table data cell."),
    element("TagsTablesCAPTION", "&caption", "", u"caption",
            "Describe the nature of a table. Use immediately after the \"table\" start tag."),
    element("TagsTablesTHEAD", "th&ead", "", u"thead", "Use to contain table header rows."),
    element("TagsTablesTBODY", "t&body", "", u"tbody", "Use to contain table body rows."),
    element("TagsTablesTFOOT", "t&foot", "", u"tfoot", "Use to contain table footer rows."),
    end(),
    submenu("TagsTextFormatting", "Te&xt Formatting"),
    element("TagsTextACRONYM", "&acronym", "", u"acronym", "Indicate an acronym (e.g., WAC, radar, etc.)."),
    element("TagsTextCITE", "&cite", "", u"cite", "Specify a citation or a reference to other sources."),
    element("TagsTextCODE", "c&ode", "", u"code", "Specify a fragment of computer code."),
    element("TagsTextDEL", "&del", "", u"del", "Specify deleted text."),
    element("TagsTextDFN", "df&n", "", u"dfn", "Indicate that this is the defining instance of the enclosed term."),
    element("TagsTextEM", "&em", "", u"em", "Indicate emphasis. Use \"strong\" to indicate stronger emphasis."),
    tested("TagsTextFONT", "&font", "", "Deprecated in HTML 4.01. Change font.", u"<font ", u"></font>", nullptr,
           nullptr, 0, 2),
    element("TagsTextINS", "&ins", "", u"ins", "Specify inserted text."),
    element("TagsTextKBD", "&kbd", "", u"kbd", "Specify text to be entered by the user."),
    element("TagsTextQ", "&q", "", u"q",
            "Specify a short inline quotation. Use \"blockquote\" for a long quotation."),
    element("TagsTextS", "&s", "", u"s",
            "Deprecated in HTML 4.01. Render strike-through style text (same as \"strike\")."),
    element("TagsTextSAMP", "samp", "", u"samp", "Specify sample output from programs, scripts, etc."),
    element("TagsTextSMALL", "s&mall", "", u"small", "Render text in a \"small\" text style."),
    element("TagsTextSTRIKE", "strike", "", u"strike",
            "Deprecated in HTML 4.01. Render strike-through style text (same as \"s\")."),
    element("TagsTextSTRONG", "st&rong", "", u"strong",
            "Indicate stronger emphasis. Use \"em\" to indicate weaker emphasis."),
    element("TagsTextSUB", "s&ub", "", u"sub", "Render text as subscript (smaller and slightly lowered)."),
    element("TagsTextSUP", "su&p", "", u"sup", "Render text as superscript (smaller and slightly raised)."),
    element("TagsTextTT", "&tt", "", u"tt",
            "Render as teletype or monospaced font. For example, use for computer output."),
    element("TagsTextVAR", "&var", "", u"var", "Specify an instance of a variable or program argument."),
    end(),
    separator(),
    fixed("TagsEndTag", "E&nd Tag </>", "Alt+.", "Close/end tag.", u"</", u">", 0),
    fixed("TagsStartTag", "&Start Tag <>", "Alt+,", "Start tag.", u"<", u">", 0),
    separator(),
    element("TagsBold", "&Bold", "Ctrl+B", u"b", "Render as bold text style."),
    element("TagsItalic", "&Italic", "Ctrl+I", u"i", "Render as italic text style."),
    element("TagsUnderline", "&Underline", "Ctrl+U", u"u", "Deprecated in HTML 4.01. Render underlined text."),
    separator(),
    tested("TagsA", "&a", "Ctrl+Shift+A", "Anchor.", u"<a href=\"", u"\"></a>", nullptr, nullptr, 0, 2),
    element("TagsBlockquote", "blockquote", "Alt+Q", u"blockquote",
            "Specify a long block-level quotation. Use \"q\" for a short inline quotation."),
    tested("TagsBreak", "br", "Alt+B", "Forcibly break (end) the current line of text.", u"<br>", u"", u"<br />",
           nullptr, 0, 2),
    tested("TagsBreakAndNewline", "br+Ne&wline", "Ctrl+Return", "Forcibly break (end) the current line of text.",
           u"<br>", u"", u"<br />", nullptr, 1, 3),
    fixed("TagsComment", "<!-- -->", "Alt+M", "Enclose comment text that is not rendered.", u"<!-- ", u" -->", 0),
    tested("TagsHorizontalRule", "hr", "Alt+R", "Horizontal rule.", u"<hr>", u"", u"<hr />", nullptr, 0, 2),
    element("TagsParagraph", "p", "Alt+P", u"p", "Start a new paragraph. Insert with optional end tag."),
};

#undef XML_UTF8
#undef XHTML_ROOT

}  // namespace

std::span<const TagsMenuRow> tagsMenuRows() { return kRows; }

const TagsMenuRow* findTagsMenuRow(std::u16string_view name) {
  for (const TagsMenuRow& row : kRows) {
    const std::string_view own(row.name);
    if (own.size() == name.size() && std::equal(own.begin(), own.end(), name.begin())) return &row;
  }
  return nullptr;
}

TagsInsertion tagsInsertionFor(const TagsMenuRow& row, bool xhtml) {
  TagsInsertion insertion;
  const bool asXhtml = xhtml && row.xhtmlTest;
  insertion.options = asXhtml ? row.xhtmlOptions : row.options;
  if (row.element) {
    insertion.starts.push_back(u"<" + std::u16string(row.element) + u">");
    insertion.end = u"</" + std::u16string(row.element) + u">";
    return insertion;
  }
  const std::u16string start(asXhtml && row.xhtmlStart ? row.xhtmlStart : row.start);
  insertion.end = asXhtml && row.xhtmlEnd ? row.xhtmlEnd : row.end;
  if (row.kind != TagsRowKind::Declaration) {
    insertion.starts.push_back(start);
    return insertion;
  }
  size_t from = 0;
  while (from <= start.size()) {
    const size_t at = start.find(u'\n', from);
    insertion.starts.push_back(start.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from));
    if (at == std::u16string::npos) break;
    from = at + 1;
  }
  return insertion;
}

void applyTagsFirstPassHints(QObject* root) {
  if (!root) return;
  for (const TagsMenuRow& row : kRows) {
    if (!row.firstPassHint) continue;
    for (QAction* item : root->findChildren<QAction*>(QString::fromLatin1(row.name))) {
      item->setToolTip(QString::fromUtf8(row.firstPassHint));
      item->setStatusTip(QString::fromUtf8(row.firstPassHint));
    }
  }
}
