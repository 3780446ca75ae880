// Syntax and colour schemes of the editor control (QScintilla): a scheme document holds two
// collections of named scheme items, SyntaxSchemes and ColorSchemes, each item loaded whole from a
// scheme file; createSchemeLexer makes the QScintilla lexer that a loaded syntax scheme names,
// coloured by a loaded colour scheme.
//
// Scheme files are XML of ours:
//   <syntaxscheme lexer="html">            the lexer: html, javascript, css, cpp, pascal, lua, perl,
//     <style number="1" role="tag"/>       python, sql, tcl, xml, or "none" (plain text); each style
//   </syntaxscheme>                        of the lexer is given a role
//   <colorscheme>
//     <paper color="#ffffff"/> <caretline color="#f4f7ff"/> <selection color="#c8dcff"/>
//     <role name="comment" color="#008000" bold="false" italic="true"/> ...
//   </colorscheme>
// Roles: default, comment, keyword, string, number, tag, attribute, operator, identifier,
// preprocessor, entity, embedded. A file that is missing, unreadable or does not parse fails to
// load (std::runtime_error); so does a syntax scheme naming a lexer we do not have.
#pragma once

#include <QColor>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QsciLexer;

struct SchemeRoleStyle {
  QColor color;
  bool bold = false;
  bool italic = false;
};

class SchemeItem {
 public:
  explicit SchemeItem(bool colorScheme) : colorScheme_(colorScheme) {}

  std::u16string Name;
  // Loads the scheme file at path whole; raises std::runtime_error when it cannot.
  void loadFromFile(const std::u16string& path);
  bool loaded() const { return loaded_; }

  // Syntax schemes.
  const QString& lexerName() const { return lexer_; }
  const std::vector<std::pair<int, QString>>& styleRoles() const { return styles_; }
  // Colour schemes.
  const std::map<QString, SchemeRoleStyle>& roles() const { return roles_; }
  QColor paper, caretLine, selection;

 private:
  bool colorScheme_;
  bool loaded_ = false;
  QString lexer_;
  std::vector<std::pair<int, QString>> styles_;
  std::map<QString, SchemeRoleStyle> roles_;
};

class SchemeCollection {
 public:
  explicit SchemeCollection(bool colorSchemes) : colorSchemes_(colorSchemes) {}
  // A new, empty item at the end.
  SchemeItem* Add();
  int count() const { return int(items_.size()); }
  SchemeItem* item(int index) const { return items_.at(size_t(index)).get(); }
  // The last loaded item with this name (exact), or null.
  const SchemeItem* find(const std::u16string& name) const;

 private:
  bool colorSchemes_;
  std::vector<std::unique_ptr<SchemeItem>> items_;
};

class SchemeDocument {
 public:
  SchemeCollection SyntaxSchemes{false};
  SchemeCollection ColorSchemes{true};
};

// The lexer of the loaded syntax scheme syntaxName, coloured by the loaded colour scheme colorName;
// null for a scheme without a lexer (plain text). Raises std::invalid_argument when either name is
// not loaded.
QsciLexer* createSchemeLexer(const SchemeDocument& document, const std::u16string& syntaxName,
                             const std::u16string& colorName, QObject* parent = nullptr);
