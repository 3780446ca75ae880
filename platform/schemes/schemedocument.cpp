#include "platform/schemes/schemedocument.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerlua.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexertcl.h>
#include <Qsci/qscilexerxml.h>

#include <QFile>
#include <QFont>
#include <QXmlStreamReader>
#include <stdexcept>

namespace {

// Scheme files are small; anything larger is not one of ours.
constexpr qint64 kMaxSchemeFileBytes = 1 << 20;

const char* const kLexers[] = {"none", "html", "javascript", "css", "cpp", "pascal", "lua",
                               "perl", "python", "sql", "tcl", "xml", "vbscript"};

// Scintilla's VBScript lexer, which QScintilla carries without a lexer class of its own. Its
// keywords are matched without regard to case and must be given in lower case.
class VBScriptLexer : public QsciLexer {
 public:
  explicit VBScriptLexer(QObject* parent) : QsciLexer(parent) {}
  const char* language() const override { return "VBScript"; }
  const char* lexer() const override { return "vbscript"; }
  bool caseSensitive() const override { return false; }
  const char* keywords(int set) const override {
    if (set != 1) return nullptr;
    return "and as byref byval call case class const dim do each else elseif empty end eqv erase error "
           "exit explicit false for function get goto if imp in is let loop me mod new next not nothing "
           "null on option or preserve private property public randomize redim rem resume select set "
           "step stop sub then to true until wend while with xor";
  }
  QString description(int style) const override {
    switch (style) {
      case 0: return QStringLiteral("Default");
      case 1: return QStringLiteral("Comment");
      case 2: return QStringLiteral("Number");
      case 3: return QStringLiteral("Keyword");
      case 4: return QStringLiteral("String");
      case 5: return QStringLiteral("Preprocessor");
      case 6: return QStringLiteral("Operator");
      case 7: return QStringLiteral("Identifier");
      case 8: return QStringLiteral("Date");
      case 9: return QStringLiteral("Unclosed string");
      default: return QString();
    }
  }
};

bool knownLexer(const QString& name) {
  for (const char* l : kLexers)
    if (name == QLatin1String(l)) return true;
  return false;
}

QsciLexer* makeLexer(const QString& name, QObject* parent) {
  if (name == QLatin1String("html")) return new QsciLexerHTML(parent);
  if (name == QLatin1String("javascript")) return new QsciLexerJavaScript(parent);
  if (name == QLatin1String("css")) return new QsciLexerCSS(parent);
  if (name == QLatin1String("cpp")) return new QsciLexerCPP(parent);
  if (name == QLatin1String("pascal")) return new QsciLexerPascal(parent);
  if (name == QLatin1String("lua")) return new QsciLexerLua(parent);
  if (name == QLatin1String("perl")) return new QsciLexerPerl(parent);
  if (name == QLatin1String("python")) return new QsciLexerPython(parent);
  if (name == QLatin1String("sql")) return new QsciLexerSQL(parent);
  if (name == QLatin1String("tcl")) return new QsciLexerTCL(parent);
  if (name == QLatin1String("xml")) return new QsciLexerXML(parent);
  if (name == QLatin1String("vbscript")) return new VBScriptLexer(parent);
  return nullptr;
}

[[noreturn]] void fail(const QString& path, const QString& why) {
  throw std::runtime_error(QStringLiteral("cannot load scheme \"%1\": %2").arg(path, why).toStdString());
}

QColor colorAttribute(const QXmlStreamAttributes& a, const QString& path) {
  const QColor c = QColor::fromString(a.value(QLatin1String("color")).toString());
  if (!c.isValid()) fail(path, QStringLiteral("a colour is not valid"));
  return c;
}

}  // namespace

void SchemeItem::loadFromFile(const std::u16string& path16) {
  const QString path = QString::fromStdU16String(path16);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail(path, file.errorString());
  if (file.size() > kMaxSchemeFileBytes) fail(path, QStringLiteral("the file is too large"));
  QXmlStreamReader xml(file.readAll());
  QString lexer;
  std::vector<std::pair<int, QString>> styles;
  std::map<QString, SchemeRoleStyle> roles;
  QColor paperColor(Qt::white), caretColor, selectionColor;
  const QLatin1String root = colorScheme_ ? QLatin1String("colorscheme") : QLatin1String("syntaxscheme");
  if (!xml.readNextStartElement() || xml.name() != root) fail(path, QStringLiteral("not a %1").arg(root));
  if (!colorScheme_) {
    lexer = xml.attributes().value(QLatin1String("lexer")).toString();
    if (!knownLexer(lexer)) fail(path, QStringLiteral("unknown lexer \"%1\"").arg(lexer));
  }
  while (xml.readNextStartElement()) {
    const QXmlStreamAttributes a = xml.attributes();
    if (!colorScheme_ && xml.name() == QLatin1String("style")) {
      bool ok = false;
      const int number = a.value(QLatin1String("number")).toInt(&ok);
      if (!ok || number < 0 || number > 255) fail(path, QStringLiteral("a style number is not valid"));
      styles.emplace_back(number, a.value(QLatin1String("role")).toString());
    } else if (colorScheme_ && xml.name() == QLatin1String("role")) {
      SchemeRoleStyle style;
      style.color = colorAttribute(a, path);
      style.bold = a.value(QLatin1String("bold")) == QLatin1String("true");
      style.italic = a.value(QLatin1String("italic")) == QLatin1String("true");
      roles[a.value(QLatin1String("name")).toString()] = style;
    } else if (colorScheme_ && xml.name() == QLatin1String("paper")) {
      paperColor = colorAttribute(a, path);
    } else if (colorScheme_ && xml.name() == QLatin1String("caretline")) {
      caretColor = colorAttribute(a, path);
    } else if (colorScheme_ && xml.name() == QLatin1String("selection")) {
      selectionColor = colorAttribute(a, path);
    }
    xml.skipCurrentElement();
  }
  if (xml.hasError()) fail(path, xml.errorString());
  lexer_ = lexer;
  styles_ = std::move(styles);
  roles_ = std::move(roles);
  paper = paperColor;
  caretLine = caretColor;
  selection = selectionColor;
  loaded_ = true;
}

SchemeItem* SchemeCollection::Add() {
  items_.push_back(std::make_unique<SchemeItem>(colorSchemes_));
  return items_.back().get();
}

const SchemeItem* SchemeCollection::find(const std::u16string& name) const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->loaded() && (*it)->Name == name) return it->get();
  return nullptr;
}

QsciLexer* createSchemeLexer(const SchemeDocument& document, const std::u16string& syntaxName,
                             const std::u16string& colorName, QObject* parent) {
  const SchemeItem* syntax = document.SyntaxSchemes.find(syntaxName);
  if (!syntax)
    throw std::invalid_argument("syntax scheme not loaded: " + QString::fromStdU16String(syntaxName).toStdString());
  const SchemeItem* colors = document.ColorSchemes.find(colorName);
  if (!colors)
    throw std::invalid_argument("colour scheme not loaded: " + QString::fromStdU16String(colorName).toStdString());
  QsciLexer* lexer = makeLexer(syntax->lexerName(), parent);
  if (!lexer) return nullptr;
  lexer->setDefaultPaper(colors->paper);
  lexer->setPaper(colors->paper, -1);
  const auto defaultRole = colors->roles().find(QStringLiteral("default"));
  if (defaultRole != colors->roles().end()) lexer->setDefaultColor(defaultRole->second.color);
  for (const auto& [number, role] : syntax->styleRoles()) {
    auto it = colors->roles().find(role);
    if (it == colors->roles().end()) it = defaultRole;
    if (it == colors->roles().end()) continue;
    QFont font = lexer->font(number);
    font.setBold(it->second.bold);
    font.setItalic(it->second.italic);
    lexer->setColor(it->second.color, number);
    lexer->setFont(font, number);
    lexer->setPaper(colors->paper, number);
  }
  return lexer;
}
