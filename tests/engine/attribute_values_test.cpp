// Attribute values judged by their microsyntax: a table of small pages, each holding one fault in an
// attribute's value (or in a reference between elements, an element's text or place, a table's
// columns) and beside it its valid twin, with the message the engine gives and, as data, the
// message the Nu HTML checker (vnu-jar 26.10.12) gives for the same page. Then the rules that hang on several attributes
// of one element, and values whose cost must stay linear in their length.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "attr_values.h"
#include "html5_check.h"
#include "html_check.h"
#include "job.h"
#include "scan.h"
#include "textdecode.h"

namespace qelengine {
namespace {

// A page as the table's lines go into it: "H:" puts the line into the head (line 3), "T:" makes it
// the title's text (line 2), else the line is the body's only line (line 5).
std::vector<std::u16string> page(std::u16string_view line) {
  const bool head = line.starts_with(u"H:");
  const bool title = line.starts_with(u"T:");
  return {u"<!DOCTYPE html>", u"<html lang=\"en\"><head><title>" + std::u16string(title ? line.substr(2) : u"t") + u"</title>",
          head ? std::u16string(line.substr(2)) : u"", u"</head><body>", head || title ? u"" : std::u16string(line), u"</body></html>"};
}

int lineOf(std::u16string_view row) { return row.starts_with(u"H:") ? 3 : row.starts_with(u"T:") ? 2 : 5; }

std::vector<Message> check(std::u16string_view line) {
  const SourceText source(page(line));
  const ScanResult scan = scanHtml(source.text(), kMaxElements);
  HtmlCheckOutcome out = checkHtml(source, scan, HtmlCheckSettings{}, kMaxElements, kMaxHtmlCheckBytes);
  EXPECT_FALSE(out.outOfMemory);
  return std::move(out.messages);
}

std::string utf8(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())).toStdString(); }

std::string texts(const std::vector<Message>& messages) {
  std::string out;
  for (const Message& m : messages) out += "\n  line " + std::to_string(m.line) + ": " + m.text.toStdString();
  return out;
}

struct Row {
  const char* family;
  std::u16string_view fault;     // a page line with one fault in an attribute's value
  std::u16string_view twin;      // the same line made valid
  std::u16string_view expected;  // the engine's message on the fault's line
  const char8_t* nu;             // the Nu checker's message for the same page, kept to compare by eye
  int32_t type = 1;              // an error, or 2: a warning (Nu's "info warning")
};

const Row kRows[] = {
      {"dates", u"<del datetime=\"1996\">x</del>", u"<del datetime=\"1996-03-01\">x</del>",
       u"Bad value \"1996\" for attribute \"datetime\" on element \"del\": The literal did not satisfy the datetime with timezone format. The literal did not satisfy the date format.",
       u8"Bad value “1996” for attribute “datetime” on element “del”: The literal did not satisfy the datetime with timezone format. The literal did not satisfy the date format."},
      {"dates", u"<del datetime=\"2011-11\">x</del>", u"<ins datetime=\"2011-11-12\">x</ins>",
       u"Bad value \"2011-11\" for attribute \"datetime\" on element \"del\": The literal did not satisfy the datetime with timezone format. The literal did not satisfy the date format.",
       u8"Bad value “2011-11” for attribute “datetime” on element “del”: The literal did not satisfy the datetime with timezone format. The literal did not satisfy the date format."},
      {"dates", u"<del datetime=\"14:54:39\">x</del>", u"<time datetime=\"14:54:39\">x</time>",
       u"Bad value \"14:54:39\" for attribute \"datetime\" on element \"del\": The literal did not satisfy the datetime with timezone format. The literal did not satisfy the date format.",
       u8"Bad value “14:54:39” for attribute “datetime” on element “del”: The literal did not satisfy the datetime with timezone format. The literal did not satisfy the date format."},
      {"dates", u"<del datetime=\"2011-11-12T14:54\">x</del>", u"<del datetime=\"2011-11-12T14:54Z\">x</del>",
       u"Bad value \"2011-11-12T14:54\" for attribute \"datetime\" on element \"del\": The literal did not satisfy the datetime with timezone format. The literal did not satisfy the date format.",
       u8"Bad value “2011-11-12T14:54” for attribute “datetime” on element “del”: The literal did not satisfy the datetime with timezone format. The literal did not satisfy the date format."},
      {"dates", u"<time datetime=\"2014-02-29\">x</time>", u"<time datetime=\"2012-02-29\">x</time>",
       u"Bad value \"2014-02-29\" for attribute \"datetime\" on element \"time\": Day out of range.",
       u8"Bad value “2014-02-29” for attribute “datetime” on element “time”: Day out of range."},
      {"dates", u"<del datetime=\"2014-02-29\">x</del>", u"<del datetime=\"2012-02-29\">x</del>",
       u"Bad value \"2014-02-29\" for attribute \"datetime\" on element \"del\": The literal did not satisfy the datetime with timezone format. Day out of range.",
       u8"Bad value “2014-02-29” for attribute “datetime” on element “del”: The literal did not satisfy the datetime with timezone format. Day out of range."},
      {"dates", u"<ins datetime=\"2011-11-12T14:54-24:00\">x</ins>", u"<ins datetime=\"2011-11-12T14:54-05:00\">x</ins>",
       u"Bad value \"2011-11-12T14:54-24:00\" for attribute \"datetime\" on element \"ins\": Hours out of range in time zone designator. The literal did not satisfy the date format.",
       u8"Bad value “2011-11-12T14:54-24:00” for attribute “datetime” on element “ins”: Hours out of range in time zone designator. The literal did not satisfy the date format."},
      {"dates", u"<time datetime=\"2011-11-12T14:54:39.1234Z\">x</time>", u"<time datetime=\"2011-11-12 14:54:39.123+0530\">x</time>",
       u"Bad value \"2011-11-12T14:54:39.1234Z\" for attribute \"datetime\" on element \"time\": A fraction of a second must be one, two, or three digits.",
       u8"Bad value “2011-11-12T14:54:39.1234Z” for attribute “datetime” on element “time”: A fraction of a second must be one, two, or three digits."},
      {"dates", u"<time datetime=\"2011-11-12T14:54-00:00\">x</time>", u"<time datetime=\"2011-11-12T14:54+00:00\">x</time>",
       u"Bad value \"2011-11-12T14:54-00:00\" for attribute \"datetime\" on element \"time\": Minus sign not allowed in time zone designator when offset is zero. Use plus sign instead.",
       u8"Bad value “2011-11-12T14:54-00:00” for attribute “datetime” on element “time”: Minus sign not allowed in time zone designator when offset is zero. Use plus sign instead."},
      {"dates", u"<time datetime=\"2011-W54\">x</time>", u"<time datetime=\"2011-W53\">x</time>",
       u"Bad value \"2011-W54\" for attribute \"datetime\" on element \"time\": Week cannot be greater than 53.",
       u8"Bad value “2011-W54” for attribute “datetime” on element “time”: Week cannot be greater than 53."},
      {"dates", u"<time datetime=\"25:00\">x</time>", u"<time datetime=\"23:59:59\">x</time>",
       u"Bad value \"25:00\" for attribute \"datetime\" on element \"time\": Hour cannot be greater than 23.",
       u8"Bad value “25:00” for attribute “datetime” on element “time”: Hour cannot be greater than 23."},
      {"dates", u"<time datetime=\"PT4H18M3.1234S\">x</time>", u"<time datetime=\"PT4H18M3S\">x</time>",
       u"Bad value \"PT4H18M3.1234S\" for attribute \"datetime\" on element \"time\": A fraction of a second must be one, two, or three digits.",
       u8"Bad value “PT4H18M3.1234S” for attribute “datetime” on element “time”: A fraction of a second must be one, two, or three digits."},
      {"dates", u"<time datetime=\"P1W\">x</time>", u"<time datetime=\"1w 2d 4h 18m 3.5s\">x</time>",
       u"Bad value \"P1W\" for attribute \"datetime\" on element \"time\": The literal did not satisfy the time-datetime format.",
       u8"Bad value “P1W” for attribute “datetime” on element “time”: The literal did not satisfy the time-datetime format."},
      {"dates", u"<time datetime=\"0000\">x</time>", u"<time datetime=\"2011\">x</time>",
       u"Bad value \"0000\" for attribute \"datetime\" on element \"time\": Year cannot be less than 1.",
       u8"Bad value “0000” for attribute “datetime” on element “time”: Year cannot be less than 1."},
      {"dates", u"<time datetime=\"13-01\">x</time>", u"<time datetime=\"12-31\">x</time>",
       u"Bad value \"13-01\" for attribute \"datetime\" on element \"time\": Month cannot be greater than 12.",
       u8"Bad value “13-01” for attribute “datetime” on element “time”: Month cannot be greater than 12."},
      {"integers", u"<img src=\"a.png\" alt=\"\" width=\"20%\">", u"<img src=\"a.png\" alt=\"\" width=\"20\">",
       u"Bad value \"20%\" for attribute \"width\" on element \"img\": Expected a digit but saw \"%\" instead.",
       u8"Bad value “20%” for attribute “width” on element “img”: Expected a digit but saw “%” instead."},
      {"integers", u"<canvas height=\"10px\"></canvas>", u"<canvas height=\"10\"></canvas>",
       u"Bad value \"10px\" for attribute \"height\" on element \"canvas\": Expected a digit but saw \"p\" instead.",
       u8"Bad value “10px” for attribute “height” on element “canvas”: Expected a digit but saw “p” instead."},
      {"integers", u"<iframe width=\"\"></iframe>", u"<iframe width=\"0\"></iframe>",
       u"Bad value \"\" for attribute \"width\" on element \"iframe\": The empty string is not a valid non-negative integer.",
       u8"Bad value “” for attribute “width” on element “iframe”: The empty string is not a valid non-negative integer."},
      {"integers", u"<video height=\" 20\"></video>", u"<video height=\"20\"></video>",
       u"Bad value \" 20\" for attribute \"height\" on element \"video\": Expected a digit but saw \" \" instead.",
       u8"Bad value “ 20” for attribute “height” on element “video”: Expected a digit but saw “ ” instead."},
      {"integers", u"<embed src=\"a.swf\" width=\"-1\">", u"<embed src=\"a.swf\" width=\"1\">",
       u"Bad value \"-1\" for attribute \"width\" on element \"embed\": Expected a digit but saw \"-\" instead.",
       u8"Bad value “-1” for attribute “width” on element “embed”: Expected a digit but saw “-” instead."},
      {"integers", u"<input type=\"image\" src=\"a.png\" alt=\"a\" height=\"1.5\">", u"<input type=\"image\" src=\"a.png\" alt=\"a\" height=\"15\">",
       u"Bad value \"1.5\" for attribute \"height\" on element \"input\": Expected a digit but saw \".\" instead.",
       u8"Bad value “1.5” for attribute “height” on element “input”: Expected a digit but saw “.” instead."},
      {"integers", u"<ol><li value=\"x\">a</li></ol>", u"<ol><li value=\"-3\">a</li></ol>",
       u"Bad value \"x\" for attribute \"value\" on element \"li\": Expected a minus sign or a digit but saw \"x\" instead.",
       u8"Bad value “x” for attribute “value” on element “li”: Expected a minus sign or a digit but saw “x” instead."},
      {"integers", u"<ol start=\"1.5\"><li>a</li></ol>", u"<ol start=\"-1\"><li>a</li></ol>",
       u"Bad value \"1.5\" for attribute \"start\" on element \"ol\": Expected a digit but saw \".\" instead.",
       u8"Bad value “1.5” for attribute “start” on element “ol”: Expected a digit but saw “.” instead."},
      {"integers", u"<table><tr><td colspan=\"0\">x</td></tr></table>", u"<table><tr><td rowspan=\"0\">x</td></tr></table>",
       u"Bad value \"0\" for attribute \"colspan\" on element \"td\": Zero is not a positive integer.",
       u8"Bad value “0” for attribute “colspan” on element “td”: Zero is not a positive integer."},
      {"integers", u"<table><tr><td rowspan=\"-1\">x</td></tr></table>", u"<table><tr><td colspan=\"1\">x</td></tr></table>",
       u"Bad value \"-1\" for attribute \"rowspan\" on element \"td\": Expected a digit but saw \"-\" instead.",
       u8"Bad value “-1” for attribute “rowspan” on element “td”: Expected a digit but saw “-” instead."},
      {"integers", u"<table><tr><td rowspan=\"65535\">x</td></tr></table>", u"<table><tr><td rowspan=\"65534\">x</td></tr></table>",
       u"The value of the \"rowspan\" attribute must be less than or equal to 65534.",
       u8"The value of the “rowspan” attribute must be less than or equal to 65534."},
      {"integers", u"<input maxlength=\"-1\">", u"<input maxlength=\"0\">",
       u"Bad value \"-1\" for attribute \"maxlength\" on element \"input\": Expected a digit but saw \"-\" instead.",
       u8"Bad value “-1” for attribute “maxlength” on element “input”: Expected a digit but saw “-” instead."},
      {"integers", u"<p tabindex=\"\">x</p>", u"<p tabindex=\"-1\">x</p>",
       u"Bad value \"\" for attribute \"tabindex\" on element \"p\": The empty string is not a valid integer.",
       u8"Bad value “” for attribute “tabindex” on element “p”: The empty string is not a valid integer."},
      {"integers", u"<textarea cols=\"0\"></textarea>", u"<textarea cols=\"1\"></textarea>",
       u"Bad value \"0\" for attribute \"cols\" on element \"textarea\": Zero is not a positive integer.",
       u8"Bad value “0” for attribute “cols” on element “textarea”: Zero is not a positive integer."},
      {"mime", u"<embed src=\"a\" type=\"foo\">", u"<embed src=\"a\" type=\"application/x-foo\">",
       u"Bad value \"foo\" for attribute \"type\" on element \"embed\": Subtype missing.",
       u8"Bad value “foo” for attribute “type” on element “embed”: Subtype missing."},
      {"mime", u"<object data=\"a\" type=\"text/html;\"></object>", u"<object data=\"a\" type=\"text/html;charset=utf-8\"></object>",
       u"Bad value \"text/html;\" for attribute \"type\" on element \"object\": Semicolon seen but there was no parameter following it.",
       u8"Bad value “text/html;” for attribute “type” on element “object”: Semicolon seen but there was no parameter following it."},
      {"mime", u"<video><source src=\"a\" type=\"video/mp4; codecs\"></video>", u"<video><source src=\"a\" type='video/mp4; codecs=\"avc1.42E01E\"'></video>",
       u"Bad value \"video/mp4; codecs\" for attribute \"type\" on element \"source\": Parameter value missing.",
       u8"Bad value “video/mp4; codecs” for attribute “type” on element “source”: Parameter value missing."},
      {"mime", u"H:<link rel=\"stylesheet\" href=\"a.css\" type=\"text css\">", u"H:<link rel=\"stylesheet\" href=\"a.css\" type=\"text/css\">",
       u"Bad value \"text css\" for attribute \"type\" on element \"link\": Expected a token character or \"/\" but saw \" \" instead.",
       u8"Bad value “text css” for attribute “type” on element “link”: Expected a token character or “/” but saw “ ” instead."},
      {"mime", u"<script type=\"text/javascript; charset=utf-8\"></script>", u"<script type=\"text/x-template\">x</script>",
       u"Bad value \"text/javascript; charset=utf-8\" for attribute \"type\" on element \"script\": A JavaScript MIME type must not contain any characters after the subtype.",
       u8"Bad value “text/javascript; charset=utf-8” for attribute “type” on element “script”: A JavaScript MIME type must not contain any characters after the subtype."},
      {"mime", u"<a href=\"a\" type=\"text/html \">x</a>", u"<a href=\"a\" type=\"text/html\">x</a>",
       u"Bad value \"text/html \" for attribute \"type\" on element \"a\": Extraneous trailing whitespace.",
       u8"Bad value “text/html ” for attribute “type” on element “a”: Extraneous trailing whitespace."},
      {"coords", u"<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3\" href=\"a\" alt=\"a\"></map>", u"<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" href=\"a\" alt=\"a\"></map>",
       u"Bad value \"1,2,3\" for attribute \"coords\" on element \"area\": A rectangle must have four comma-separated integers.",
       u8"Bad value “1,2,3” for attribute “coords” on element “area”: A rectangle must have four comma-separated integers."},
      {"coords", u"<map name=\"m\"><area shape=\"rect\" coords=\"3,2,1,4\" href=\"a\" alt=\"a\"></map>", u"<map name=\"m\"><area shape=\"rect\" coords=\"-1,2,3,4\" href=\"a\" alt=\"a\"></map>",
       u"Bad value \"3,2,1,4\" for attribute \"coords\" on element \"area\": The first integer must be less than the third.",
       u8"Bad value “3,2,1,4” for attribute “coords” on element “area”: The first integer must be less than the third."},
      {"coords", u"<map name=\"m\"><area shape=\"circle\" coords=\"1,2,-3\" href=\"a\" alt=\"a\"></map>", u"<map name=\"m\"><area shape=\"circle\" coords=\"1,2,3\" href=\"a\" alt=\"a\"></map>",
       u"Bad value \"1,2,-3\" for attribute \"coords\" on element \"area\": Expected a digit but saw \"-\" instead.",
       u8"Bad value “1,2,-3” for attribute “coords” on element “area”: Expected a digit but saw “-” instead."},
      {"coords", u"<map name=\"m\"><area shape=\"poly\" coords=\"1,2,3,4,5,6,7\" href=\"a\" alt=\"a\"></map>", u"<map name=\"m\"><area shape=\"poly\" coords=\"1,2,3,4,5,6\" href=\"a\" alt=\"a\"></map>",
       u"Bad value \"1,2,3,4,5,6,7\" for attribute \"coords\" on element \"area\": A polyline must have an even number of comma-separated integers.",
       u8"Bad value “1,2,3,4,5,6,7” for attribute “coords” on element “area”: A polyline must have an even number of comma-separated integers."},
      {"coords", u"<map name=\"m\"><area coords=\"1,2,3,4,5\" href=\"a\" alt=\"a\"></map>", u"<map name=\"m\"><area shape=\"circle\" coords=\"1,2,3\" href=\"a\" alt=\"a\"></map>",
       u"Bad value \"1,2,3,4,5\" for attribute \"coords\" on element \"area\": A circle must have three comma-separated integers. A rectangle must have four comma-separated integers. A polyline must have at least six comma-separated integers.",
       u8"Bad value “1,2,3,4,5” for attribute “coords” on element “area”: A circle must have three comma-separated integers. A rectangle must have four comma-separated integers. A polyline must have at least six comma-separated integers."},
      {"coords", u"<map name=\"m\"><area shape=\"rect\" coords=\"1, 2, 3, 4\" href=\"a\" alt=\"a\"></map>", u"<map name=\"m\"><area shape=\"default\" href=\"a\" alt=\"a\"></map>",
       u"Bad value \"1, 2, 3, 4\" for attribute \"coords\" on element \"area\": Expected a minus sign or a digit but saw \" \" instead.",
       u8"Bad value “1, 2, 3, 4” for attribute “coords” on element “area”: Expected a minus sign or a digit but saw “ ” instead."},
      {"coords", u"<map name=\"m\"><area shape=\"default\" coords=\"1,2,3,4\" href=\"a\" alt=\"a\"></map>", u"<map name=\"m\"><area shape=\"default\" href=\"b\" alt=\"a\"></map>",
       u"Attribute \"coords\" is not allowed on element \"area\" with shape \"default\".",
       u8"Attribute “coords” not allowed on element “area” at this point."},
      {"coords", u"<map name=\"m\"><area shape=\"poly\" href=\"a\" alt=\"a\"></map>", u"<map name=\"m\"><area href=\"a\" alt=\"a\"></map>",
       u"Element \"area\" is missing the required attribute \"coords\".",
       u8"Element “area” is missing required attribute “coords”."},
      {"srcset", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 100w\">", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 100w\" sizes=\"50vw\">",
       u"When the \"srcset\" attribute has any image candidate string with a width descriptor, the \"sizes\" attribute must also be specified.",
       u8"When the “srcset” attribute has any image candidate string with a width descriptor, the “sizes” attribute must also be specified."},
      {"srcset", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 100w\" sizes=\"(min-width: 30em) 50vw 100vw\">", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 100w\" sizes=\"(min-width: 30em) 50vw, 100vw\">",
       u"Bad value \"(min-width: 30em) 50vw 100vw\" for attribute \"sizes\" on element \"img\": Bad media condition: Parse Error at \"(min-width: 30em) 50vw 100vw\".",
       u8"Bad value “(min-width: 30em) 50vw 100vw” for attribute “sizes” on element “img”: Bad media condition: Parse Error at “…n-width: 30em) 50vw 100vw”."},
      {"srcset", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 100w\" sizes=\"50\">", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 100w\" sizes=\"calc(100vw - 10px)\">",
       u"Bad value \"50\" for attribute \"sizes\" on element \"img\": Expected units (one of \"em\", \"ex\", \"ch\", \"rem\", \"cap\", \"ic\", \"vw\", \"svw\", \"lvw\", \"dvw\", \"vh\", \"svh\", \"lvh\", \"dvh\", \"vi\", \"svi\", \"lvi\", \"dvi\", \"vb\", \"svb\", \"lvb\", \"dvb\", \"vmin\", \"svmin\", \"lvmin\", \"dvmin\", \"vmax\", \"svmax\", \"lvmax\", \"dvmax\", \"cm\", \"mm\", \"q\", \"in\", \"pc\", \"pt\", \"px\") but found no units at \"50\".",
       u8"Bad value “50” for attribute “sizes” on element “img”: Expected units (one of “em”, “ex”, “ch”, “rem”, “cap”, “ic”, “vw”, “svw”, “lvw”, “dvw”, “vh”, “svh”, “lvh”, “dvh”, “vi”, “svi”, “lvi”, “dvi”, “vb”, “svb”, “lvb”, “dvb”, “vmin”, “svmin”, “lvmin”, “dvmin”, “vmax”, “svmax”, “lvmax”, “dvmax”, “cm”, “mm”, “q”, “in”, “pc”, “pt”, “px”) but found no units at “50”."},
      {"srcset", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 100w\" sizes=\"auto\">", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 100w\" sizes=\"auto\" loading=\"lazy\">",
       u"The \"sizes\" attribute value starting with \"auto\" is only valid for lazy-loaded images. Add \"loading=\"lazy\"\" to this element.",
       u8"The “sizes” attribute value starting with “auto” is only valid for lazy-loaded images. Add “loading=\"lazy\"” to this element."},
      {"srcset", u"<img src=\"a.png\" alt=\"\" sizes=\"50vw\">", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 2x\">",
       u"The \"sizes\" attribute must only be specified if the \"srcset\" attribute is also specified.",
       u8"The “sizes” attribute must only be specified if the “srcset” attribute is also specified."},
      {"srcset", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 1x, b.png\">", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 1.5x, b.png\">",
       u"Bad value \"a.png 1x, b.png\" for attribute \"srcset\" on element \"img\": Density for image \"b.png\" is identical to density for image \"a.png\".",
       u8"Bad value “a.png 1x, b.png” for attribute “srcset” on element “img”: Density for image “b.png” is identical to density for image “a.png”."},
      {"srcset", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 2q\">", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 2x\">",
       u"Bad value \"a.png 2q\" for attribute \"srcset\" on element \"img\": Expected number followed by \"w\" or \"x\" but found \"2q\" at \"a.png 2q\".",
       u8"Bad value “a.png 2q” for attribute “srcset” on element “img”: Expected number followed by “w” or “x” but found “2q” at “a.png 2q”."},
      {"srcset", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 2x, b.png 100w\">", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png,b.png 2x\">",
       u"Bad value \"a.png 2x, b.png 100w\" for attribute \"srcset\" on element \"img\": No width specified for image \"a.png\". (Because one or more image candidate strings specify a width (e.g., the string for image \"b.png\"), all image candidate strings must specify a width.)",
       u8"Bad value “a.png 2x, b.png 100w” for attribute “srcset” on element “img”: No width specified for image “a.png”. (Because one or more image candidate strings specify a width (e.g., the string for image “b.png”), all image candidate strings must specify a width.)"},
      {"srcset", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 100w, b.png 2x\" sizes=\"50vw\">", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 100w, b.png 200w\" sizes=\"50vw\">",
       u"Bad value \"a.png 100w, b.png 2x\" for attribute \"srcset\" on element \"img\": Expected width descriptor but found \"2x\" at \" b.png 2x\". (When the \"sizes\" attribute is present, all image candidate strings must specify a width.)",
       u8"Bad value “a.png 100w, b.png 2x” for attribute “srcset” on element “img”: Expected width descriptor but found “2x” at “… 100w, b.png 2x”. (When the “sizes” attribute is present, all image candidate strings must specify a width.)"},
      {"srcset", u"<picture><source srcset=\"a.png 100w\"><img src=\"a.png\" alt=\"\"></picture>", u"<picture><source srcset=\"a.png 100w\" sizes=\"1px\"><img src=\"a.png\" alt=\"\"></picture>",
       u"When the \"srcset\" attribute has any image candidate string with a width descriptor, the \"sizes\" attribute must also be specified \u2014 unless the following \"img\" element has a \"loading\" attribute set to \"lazy\" and a \"sizes\" attribute value starting with \"auto\".",
       u8"When the “srcset” attribute has any image candidate string with a width descriptor, the “sizes” attribute must also be specified — unless the following “img” element has a “loading” attribute set to “lazy” and a “sizes” attribute value starting with “auto”."},
      {"srcset", u"H:<link rel=\"preload\" as=\"image\" href=\"a.png\" imagesrcset=\"a.png 100w\">", u"H:<link rel=\"preload\" as=\"image\" href=\"a.png\" imagesrcset=\"a.png 100w\" imagesizes=\"50vw\">",
       u"When the \"imagesrcset\" attribute has any image candidate string with a width descriptor, the \"imagesizes\" attribute must also be specified.",
       u8"When the “imagesrcset” attribute has any image candidate string with a width descriptor, the “imagesizes” attribute must also be specified."},
      {"refresh", u"H:<meta http-equiv=\"refresh\" content=\"5;url=x.html\">", u"H:<meta http-equiv=\"refresh\" content=\"5; url=x.html\">",
       u"Bad value \"5;url=x.html\" for attribute \"content\" on element \"meta\": Expected a space character, but saw \"u\" instead.",
       u8"Bad value “5;url=x.html” for attribute “content” on element “meta”: Expected a space character, but saw “u” instead."},
      {"refresh", u"H:<meta http-equiv=\"refresh\" content=\"5.5\">", u"H:<meta http-equiv=\"refresh\" content=\"5\">",
       u"Bad value \"5.5\" for attribute \"content\" on element \"meta\": Expected a digit or a semicolon, but saw \".\" instead.",
       u8"Bad value “5.5” for attribute “content” on element “meta”: Expected a digit or a semicolon, but saw “.” instead."},
      {"refresh", u"H:<meta http-equiv=\"refresh\" content=\"0; URL='x.html'\">", u"H:<meta http-equiv=\"refresh\" content=\"0; URL=x.html\">",
       u"Bad value \"0; URL='x.html'\" for attribute \"content\" on element \"meta\": Expected an unquoted IRI reference, but saw \"'\" instead.",
       u8"Bad value “0; URL='x.html'” for attribute “content” on element “meta”: Expected an unquoted IRI reference, but saw “'” instead."},
      {"refresh", u"H:<meta http-equiv=\"refresh\" content=\"0; url=\">", u"H:<meta http-equiv=\"refresh\" content=\"0;  url=x.html\">",
       u"Bad value \"0; url=\" for attribute \"content\" on element \"meta\": Expected an IRI reference, but the literal ended.",
       u8"Bad value “0; url=” for attribute “content” on element “meta”: Expected an IRI reference, but the literal ended."},
      {"title", u"H:<link rel=\"alternate stylesheet\" href=\"a.css\" title=\"\">", u"H:<link rel=\"alternate stylesheet\" href=\"a.css\" title=\"Big\">",
       u"A \"link\" element with a \"rel\" attribute that contains both the values \"alternate\" and \"stylesheet\" must have a \"title\" attribute with a non-empty value.",
       u8"A “link” element with a “rel” attribute that contains both the values “alternate” and “stylesheet” must have a “title” attribute with a non-empty value."},
      {"data", u"<div data-=\"x\">x</div>", u"<div data-x=\"x\">x</div>",
       u"Attribute \"data-\" is not allowed on element \"div\".",
       u8"Attribute “data-” not allowed on element “div” at this point."},
      {"keywords", u"<p enterkeyhint=\"foo\">x</p>", u"<p enterkeyhint=\"send\">x</p>",
       u"Bad value \"foo\" for attribute \"enterkeyhint\" on element \"p\"; the values are \"enter\", \"done\", \"go\", \"next\", \"previous\", \"search\", \"send\".",
       u8"Bad value “foo” for attribute “enterkeyhint” on element “p”."},
      {"keywords", u"<input autocomplete=\"foo\">", u"<input autocomplete=\"section-a shipping email\">",
       u"Bad value \"foo\" for attribute \"autocomplete\" on element \"input\": The string \"foo\" is not a valid autofill field name.",
       u8"Bad value “foo” for attribute “autocomplete” on element “input”: The string “foo” is not a valid autofill field name."},
      {"keywords", u"<input autocomplete=\"shipping street-address\">", u"<textarea autocomplete=\"shipping street-address\"></textarea>",
       u"Bad value \"shipping street-address\" for attribute \"autocomplete\" on element \"input\": The autofill field name \"street-address\" is not allowed in this context.",
       u8"Bad value “shipping street-address” for attribute “autocomplete” on element “input”: The autofill field name “street-address” is not allowed in this context."},
      {"keywords", u"<input type=\"email\" autocomplete=\"tel\">", u"<input type=\"tel\" autocomplete=\"work tel\">",
       u"Bad value \"tel\" for attribute \"autocomplete\" on element \"input\": The autofill field name \"tel\" is not allowed in this context.",
       u8"Bad value “tel” for attribute “autocomplete” on element “input”: The autofill field name “tel” is not allowed in this context."},
      {"keywords", u"<input autocomplete=\"email email\">", u"<input autocomplete=\"email webauthn\">",
       u"Bad value \"email email\" for attribute \"autocomplete\" on element \"input\": A list of autofill details tokens must not contain more than one autofill field name.",
       u8"Bad value “email email” for attribute “autocomplete” on element “input”: A list of autofill details tokens must not contain more than one autofill field name."},
      {"keywords", u"<select autocomplete=\"email shipping\"></select>", u"<select autocomplete=\"shipping email\"></select>",
       u"Bad value \"email shipping\" for attribute \"autocomplete\" on element \"select\": The token \"shipping\" must only appear as either the first token in a list of autofill detail tokens, or, if the first token is a \"section-*\" indicator, as the second token.",
       u8"Bad value “email shipping” for attribute “autocomplete” on element “select”: The token “shipping” must only appear as either the first token in a list of autofill detail tokens, or, if the first token is a “section-*” indicator, as the second token."},
      {"keywords", u"<input type=\"checkbox\" autocomplete=\"off\">", u"<input type=\"text\" autocomplete=\"off\">",
       u"Attribute \"autocomplete\" is only allowed when the input type is \"color\", \"date\", \"datetime-local\", \"email\", \"hidden\", \"month\", \"number\", \"password\", \"range\", \"search\", \"tel\", \"text\", \"time\", \"url\", or \"week\".",
       u8"Attribute “autocomplete” is only allowed when the input type is “color”, “date”, “datetime-local”, “email”, “hidden”, “month”, “number”, “password”, “range”, “search”, “tel”, “text”, “time”, “url”, or “week”."},
      {"keywords", u"H:<link rel=\"prefetch prefetch\" href=\"a\">", u"H:<link rel=\"prefetch\" href=\"a\">",
       u"Bad value \"prefetch prefetch\" for attribute \"rel\" on element \"link\": Duplicate keyword \"prefetch\".",
       u8"Bad value “prefetch prefetch” for attribute “rel” on element “link”: Duplicate keyword “prefetch”."},
      {"keywords", u"<img src=\"a\" alt=\"\" crossorigin=\"x\">", u"<img src=\"a\" alt=\"\" crossorigin=\"\">",
       u"Bad value \"x\" for attribute \"crossorigin\" on element \"img\"; the values are \"\", \"anonymous\", \"use-credentials\".",
       u8"Bad value “x” for attribute “crossorigin” on element “img”."},
      {"keywords", u"<img src=\"a\" alt=\"\" loading=\"x\">", u"<img src=\"a\" alt=\"\" loading=\"lazy\">",
       u"Bad value \"x\" for attribute \"loading\" on element \"img\"; the values are \"lazy\", \"eager\".",
       u8"Bad value “x” for attribute “loading” on element “img”."},
      {"keywords", u"<img src=\"a\" alt=\"\" decoding=\"x\">", u"<img src=\"a\" alt=\"\" decoding=\"async\">",
       u"Bad value \"x\" for attribute \"decoding\" on element \"img\"; the values are \"sync\", \"async\", \"auto\".",
       u8"Bad value “x” for attribute “decoding” on element “img”."},
      {"keywords", u"<iframe sandbox=\"allow-scripts allow-scripts\"></iframe>", u"<iframe sandbox=\"allow-scripts allow-forms\"></iframe>",
       u"Bad value \"allow-scripts allow-scripts\" for attribute \"sandbox\" on element \"iframe\": Duplicate keyword \"allow-scripts\".",
       u8"Bad value “allow-scripts allow-scripts” for attribute “sandbox” on element “iframe”: Duplicate keyword “allow-scripts”."},
      {"numbers", u"<meter value=\"1.\">x</meter>", u"<meter value=\".5\">x</meter>",
       u"Bad value \"1.\" for attribute \"value\" on element \"meter\": A floating point number must not end with the decimal point.",
       u8"Bad value “1.” for attribute “value” on element “meter”: A floating point number must not end with the decimal point."},
      {"numbers", u"<meter value=\"0.5\" min=\"a\">x</meter>", u"<meter value=\"0.5\" min=\"-1e-3\">x</meter>",
       u"Bad value \"a\" for attribute \"min\" on element \"meter\": Expected a minus sign or a digit but saw \"a\" instead.",
       u8"Bad value “a” for attribute “min” on element “meter”: Expected a minus sign or a digit but saw “a” instead."},
      {"numbers", u"<progress value=\"-0.5\">x</progress>", u"<progress value=\"-0\">x</progress>",
       u"Bad value \"-0.5\" for attribute \"value\" on element \"progress\": Expected a zero after the decimal point but saw \"5\" instead.",
       u8"Bad value “-0.5” for attribute “value” on element “progress”: Expected a zero after the decimal point but saw “5” instead."},
      {"numbers", u"<progress max=\"0\">x</progress>", u"<progress max=\"0.5\">x</progress>",
       u"Bad value \"0\" for attribute \"max\" on element \"progress\": Zero is not a valid positive floating point number.",
       u8"Bad value “0” for attribute “max” on element “progress”: Zero is not a valid positive floating point number."},
      {"numbers", u"<input type=\"number\" step=\"-1\">", u"<input type=\"number\" step=\"ANY\">",
       u"Bad value \"-1\" for attribute \"step\" on element \"input\": A positive floating point number cannot start with the minus sign.",
       u8"Bad value “-1” for attribute “step” on element “input”: A positive floating point number cannot start with the minus sign."},
      {"numbers", u"<input type=\"number\" value=\"1,5\">", u"<input type=\"number\" value=\"1e5\">",
       u"Bad value \"1,5\" for attribute \"value\" on element \"input\": Expected a decimal point, \"e\", \"E\" or a digit but saw \",\" instead.",
       u8"Bad value “1,5” for attribute “value” on element “input”: Expected a decimal point, “e”, “E” or a digit but saw “,” instead."},
      {"numbers", u"<input type=\"range\" min=\"-.5\">", u"<input type=\"range\" min=\"-0.5\">",
       u"Bad value \"-.5\" for attribute \"min\" on element \"input\": Expected a digit but saw \".\" instead.",
       u8"Bad value “-.5” for attribute “min” on element “input”: Expected a digit but saw “.” instead."},
      {"controls", u"<input type=\"date\" value=\"2011-02-30\">", u"<input type=\"date\" value=\"2012-02-29\">",
       u"Bad value \"2011-02-30\" for attribute \"value\" on element \"input\": Day out of range.",
       u8"Bad value “2011-02-30” for attribute “value” on element “input”: Day out of range."},
      {"controls", u"<input type=\"month\" max=\"2011-13\">", u"<input type=\"month\" max=\"2011-12\">",
       u"Bad value \"2011-13\" for attribute \"max\" on element \"input\": Month cannot be greater than 12.",
       u8"Bad value “2011-13” for attribute “max” on element “input”: Month cannot be greater than 12."},
      {"controls", u"<input type=\"week\" min=\"2011-W60\">", u"<input type=\"week\" min=\"2011-W52\">",
       u"Bad value \"2011-W60\" for attribute \"min\" on element \"input\": Week out of range.",
       u8"Bad value “2011-W60” for attribute “min” on element “input”: Week out of range."},
      {"controls", u"<input type=\"time\" value=\"12:00:00.1234\">", u"<input type=\"time\" value=\"12:00:00.123\">",
       u"Bad value \"12:00:00.1234\" for attribute \"value\" on element \"input\": The literal did not satisfy the format for time.",
       u8"Bad value “12:00:00.1234” for attribute “value” on element “input”: The literal did not satisfy the format for time."},
      {"controls", u"<input type=\"datetime-local\" min=\"2011-11-12T14:54Z\">", u"<input type=\"datetime-local\" min=\"2011-11-12 14:54\">",
       u"Bad value \"2011-11-12T14:54Z\" for attribute \"min\" on element \"input\": The literal did not satisfy the local datetime format.",
       u8"Bad value “2011-11-12T14:54Z” for attribute “min” on element “input”: The literal did not satisfy the local datetime format."},
      {"controls", u"<input type=\"text\" dirname=\"\">", u"<input type=\"text\" name=\"t\" dirname=\"t.dir\">",
       u"Bad value \"\" for attribute \"dirname\" on element \"input\": Must not be empty.",
       u8"Bad value “” for attribute “dirname” on element “input”: Must not be empty."},
      {"references", u"<img src=\"a\" alt=\"\" usemap=\"m\"><map name=\"m\"></map>", u"<img src=\"a\" alt=\"\" usemap=\"#m\"><map name=\"m\"></map>",
       u"Bad value \"m\" for attribute \"usemap\" on element \"img\": A hash-name reference must start with \"#\".",
       u8"Bad value “m” for attribute “usemap” on element “img”: A hash-name reference must start with “#”."},
      {"references", u"<p accesskey=\"ab\">x</p>", u"<p accesskey=\"a b\">x</p>",
       u"Bad value \"ab\" for attribute \"accesskey\" on element \"p\": Key label has multiple characters. Each key label must be a single character.",
       u8"Bad value “ab” for attribute “accesskey” on element “p”: Key label has multiple characters. Each key label must be a single character."},
      {"references", u"<p accesskey=\"a a\">x</p>", u"<p accesskey=\"&#x1F600;\">x</p>",
       u"Bad value \"a a\" for attribute \"accesskey\" on element \"p\": Duplicate key label. Each key label must be unique.",
       u8"Bad value “a a” for attribute “accesskey” on element “p”: Duplicate key label. Each key label must be unique."},
      {"references", u"<a href=\"a\" target=\"_new\">x</a>", u"<a href=\"a\" target=\"_Blank\">x</a>",
       u"Bad value \"_new\" for attribute \"target\" on element \"a\": Reserved keyword \"new\" used.",
       u8"Bad value “_new” for attribute “target” on element “a”: Reserved keyword “new” used."},
      {"references", u"<input type=\"submit\" formtarget=\"\">", u"<input type=\"submit\" formtarget=\"new\">",
       u"Bad value \"\" for attribute \"formtarget\" on element \"input\": Browsing context name must be at least one character long.",
       u8"Bad value “” for attribute “formtarget” on element “input”: Browsing context name must be at least one character long."},
      {"references", u"<iframe name=\"_x\"></iframe>", u"<iframe name=\"x\"></iframe>",
       u"Bad value \"_x\" for attribute \"name\" on element \"iframe\": Browsing context name started with the underscore.",
       u8"Bad value “_x” for attribute “name” on element “iframe”: Browsing context name started with the underscore."},
      {"references", u"H:<link rel=\"icon\" href=\"a\" sizes=\"016x16\">", u"H:<link rel=\"icon\" href=\"a\" sizes=\"16x16 32x32\">",
       u"Bad value \"016x16\" for attribute \"sizes\" on element \"link\": Expected \"any\" or a list of sizes such as \"16x16\" (width, \"x\", height; no leading zeros).",
       u8"Bad value “016x16” for attribute “sizes” on element “link”."},
      {"references", u"H:<link rel=\"stylesheet\" href=\"a\" integrity=\"md5-abc\">", u"H:<link rel=\"stylesheet\" href=\"a\" integrity=\"sha384-abc sha512-def\">",
       u"Bad value \"md5-abc\" for attribute \"integrity\" on element \"link\": Values must start with \"sha256-\" or \"sha384-\" or \"sha512-\".",
       u8"Bad value “md5-abc” for attribute “integrity” on element “link”: Values must start with “sha256-” or “sha384-” or “sha512-”."},
      {"references", u"H:<meta charset=\"utf8\">", u"H:<meta charset=\"UTF-8\">",
       u"The only allowed value for the \"charset\" attribute for the \"meta\" element is \"utf-8\".",
       u8"The only allowed value for the “charset” attribute for the “meta” element is “utf-8”."},
      {"numbers", u"<meter value=\"1.5\">x</meter>", u"<meter value=\"1.5\" max=\"2\">x</meter>",
       u"The value of the \"value\" attribute must be less than or equal to one when the \"max\" attribute is absent.",
       u8"The value of the “value” attribute must be less than or equal to one when the “max” attribute is absent."},
      {"numbers", u"<meter value=\"5\" min=\"6\" max=\"10\">x</meter>", u"<meter value=\"6\" min=\"6\" max=\"10\">x</meter>",
       u"The value of the \"min\" attribute must be less than or equal to the value of the \"value\" attribute.",
       u8"The value of the “min” attribute must be less than or equal to the value of the “value” attribute."},
      {"numbers", u"<meter value=\"0.5\" low=\"0.8\" high=\"0.2\">x</meter>", u"<meter value=\"0.5\" low=\"0.2\" high=\"0.8\" optimum=\"1\">x</meter>",
       u"The value of the \"low\" attribute must be less than or equal to the value of the \"high\" attribute.",
       u8"The value of the “low” attribute must be less than or equal to the value of the “high” attribute."},
      {"numbers", u"<meter value=\"-0.5\">x</meter>", u"<meter value=\"-0.5\" min=\"-1\">x</meter>",
       u"The value of the \"value\" attribute must be greater than or equal to zero when the \"min\" attribute is absent.",
       u8"The value of the “value” attribute must be greater than or equal to zero when the “min” attribute is absent."},
      {"numbers", u"<progress value=\"2\" max=\"1.5\">x</progress>", u"<progress value=\"1.5\" max=\"1.5\">x</progress>",
       u"The value of the \"value\" attribute must be less than or equal to the value of the \"max\" attribute.",
       u8"The value of the  “value” attribute must be less than or equal to the value of the “max” attribute."},
      {"language", u"<p lang=\"en_US\">x</p>", u"<p lang=\"en-US\">x</p>",
       u"Bad value \"en_US\" for attribute \"lang\" on element \"p\": The language subtag \"en_us\" is not a valid language subtag.",
       u8"Bad value “en_US” for attribute “lang” on element “p”: The language subtag “en_us” is not a valid language subtag."},
      {"language", u"<p lang=\"english\">x</p>", u"<p lang=\"\">x</p>",
       u"Bad value \"english\" for attribute \"lang\" on element \"p\": The language subtag \"english\" is not a valid IANA language part of a language tag.",
       u8"Bad value “english” for attribute “lang” on element “p”: The language subtag “english” is not a valid IANA language part of a language tag."},
      {"language", u"<p lang=\"en--US\">x</p>", u"<p lang=\"zh-Hant-TW\">x</p>",
       u"Bad value \"en--US\" for attribute \"lang\" on element \"p\": Zero-length subtag.",
       u8"Bad value “en--US” for attribute “lang” on element “p”: Zero-length subtag."},
      {"language", u"<p lang=\"en-US-US\">x</p>", u"<p lang=\"de-CH-1901\">x</p>",
       u"Bad value \"en-US-US\" for attribute \"lang\" on element \"p\": The subtag \"us\" does not match the format for any permissible subtag type.",
       u8"Bad value “en-US-US” for attribute “lang” on element “p”: The subtag “us” does not match the format for any permissible subtag type."},
      {"language", u"<p lang=\"en-abcdefghi\">x</p>", u"<p lang=\"x-klingon\">x</p>",
       u"Bad value \"en-abcdefghi\" for attribute \"lang\" on element \"p\": Subtags must not exceed 8 characters in length.",
       u8"Bad value “en-abcdefghi” for attribute “lang” on element “p”: Subtags must not exceed 8 characters in length."},
      {"language", u"<p lang=\"en-a-bb\">x</p>", u"<p lang=\"en-u-ca-buddhist\">x</p>",
       u"Bad value \"en-a-bb\" for attribute \"lang\" on element \"p\": Unknown extension \"a\".",
       u8"Bad value “en-a-bb” for attribute “lang” on element “p”: Unknown extension “a”."},
      {"language", u"<p lang=\"en-US-x\">x</p>", u"<p lang=\"en-US-x-twain\">x</p>",
       u"Bad value \"en-US-x\" for attribute \"lang\" on element \"p\": No subtags in private use sequence.",
       u8"Bad value “en-US-x” for attribute “lang” on element “p”: No subtags in private use sequence."},
      {"language", u"<a href=\"a\" hreflang=\"en-\">x</a>", u"<a href=\"a\" hreflang=\"en\">x</a>",
       u"Bad value \"en-\" for attribute \"hreflang\" on element \"a\": Language tag must not end with HYPHEN-MINUS.",
       u8"Bad value “en-” for attribute “hreflang” on element “a”: Language tag must not end with HYPHEN-MINUS."},      {"colors", u"<input type=\"color\" value=\"red\">", u"<input type=\"color\" value=\"#ff0000\">",
       u"Bad value \"red\" for attribute \"value\" on element \"input\": Incorrect length for color string.",
       u8"Bad value “red” for attribute “value” on element “input”: Incorrect length for color string."},
      {"colors", u"<input type=\"color\" value=\"ff00000\">", u"<input type=\"color\" value=\"#FFaa00\">",
       u"Bad value \"ff00000\" for attribute \"value\" on element \"input\": Color starts with incorrect character \"f\". Expected the number sign.",
       u8"Bad value “ff00000” for attribute “value” on element “input”: Color starts with incorrect character “f”. Expected the number sign."},
      {"colors", u"<input type=\"color\" value=\"#gg0000\">", u"<input type=\"color\" value=\"\">",
       u"Bad value \"#gg0000\" for attribute \"value\" on element \"input\": \"g\" is not a valid hexadecimal digit.",
       u8"Bad value “#gg0000” for attribute “value” on element “input”: “g” is not a valid hexadecimal digit."},
      {"time text", u"<time>next tuesday</time>", u"<time>2011-11-12</time>",
       u"The text content of element \"time\" was not in the required format: The literal did not satisfy the time-datetime format.",
       u8"The text content of element “time” was not in the required format: The literal did not satisfy the time-datetime format."},
      {"time text", u"<time>2014-02-29</time>", u"<time> 2012-02-29 14:54Z <!-- noon --></time>",
       u"The text content of element \"time\" was not in the required format: Day out of range.",
       u8"The text content of element “time” was not in the required format: Day out of range."},
      {"time text", u"<time></time>", u"<time datetime=\"2011-11-12\">next tuesday</time>",
       u"The text content of element \"time\" was not in the required format: The literal did not satisfy the time-datetime format.",
       u8"The text content of element “time” was not in the required format: The literal did not satisfy the time-datetime format."},
      {"control urls", u"<input type=\"url\" value=\"http://a b/\">", u"<input type=\"url\" value=\"http://a.b/\">",
       u"Bad value \"http://a b/\" for attribute \"value\" on element \"input\": Invalid host: Illegal character in domain: space is not allowed.",
       u8"Bad value “http://a b/” for attribute “value” on element “input”: Invalid host: Illegal character in domain: space is not allowed."},
      {"control urls", u"<input type=\"url\" value=\"a.html\">", u"<input type=\"url\" value=\" http://a.b/a.html \">",
       u"Bad value \"a.html\" for attribute \"value\" on element \"input\": The string \"a.html\" is not an absolute URL.",
       u8"Bad value “a.html” for attribute “value” on element “input”: The string “a.html” is not an absolute URL."},
      {"control urls", u"<input type=\"url\" value=\"http:x\">", u"<input type=\"url\" value=\"javascript:x\">",
       u"Bad value \"http:x\" for attribute \"value\" on element \"input\": Expected a slash (\"/\").",
       u8"Bad value “http:x” for attribute “value” on element “input”: Expected a slash (\"/\")."},
      {"e-mail", u"<input type=\"email\" value=\"foo\">", u"<input type=\"email\" value=\"foo@example.com\">",
       u"Bad value \"foo\" for attribute \"value\" on element \"input\": The string \"foo\" is not a valid email address.",
       u8"(none: the Nu checker 26.10.12 does not judge the value of an e-mail control)"},
      {"e-mail", u"<input type=\"email\" multiple value=\"a@b.c, d\">", u"<input type=\"email\" multiple value=\"a@b.c, d@e-f.g\">",
       u"Bad value \"a@b.c, d\" for attribute \"value\" on element \"input\": The string \"d\" is not a valid email address.",
       u8"(none: the Nu checker 26.10.12 does not judge the value of an e-mail control)"},
      {"e-mail", u"<input type=\"email\" value=\"a@b.c, d@e.f\">", u"<input type=\"email\" value=\"a.b+c@d\">",
       u"Bad value \"a@b.c, d@e.f\" for attribute \"value\" on element \"input\": The string \"a@b.c, d@e.f\" is not a valid email address.",
       u8"(none: the Nu checker 26.10.12 does not judge the value of an e-mail control)"},
      {"microdata", u"<div itemscope itemtype=\"Person\">x</div>", u"<div itemscope itemtype=\"https://schema.org/Person\">x</div>",
       u"Bad value \"Person\" for attribute \"itemtype\" on element \"div\": The string \"Person\" is not an absolute URL.",
       u8"Bad value “Person” for attribute “itemtype” on element “div”: The string “Person” is not an absolute URL."},
      {"microdata", u"<div itemscope itemtype=\"http://a:b/\">x</div>", u"<div itemscope itemtype=\"http://a.b/x http://a.b/y\">x</div>",
       u"Bad value \"http://a:b/\" for attribute \"itemtype\" on element \"div\": Illegal character in port: \"b\" is not allowed.",
       u8"Bad value “http://a:b/” for attribute “itemtype” on element “div”: Illegal character in port: “b” is not allowed."},
      {"microdata", u"<div itemscope itemtype=\"http://a.b/t\" itemid=\"http://a:b/\">x</div>", u"<div itemscope itemtype=\"http://a.b/t\" itemid=\"urn:isbn:0-330-34032-8\">x</div>",
       u"Bad value \"http://a:b/\" for attribute \"itemid\" on element \"div\": Illegal character in port: \"b\" is not allowed.",
       u8"Bad value “http://a:b/” for attribute “itemid” on element “div”: Illegal character in port: “b” is not allowed."},
      {"microdata", u"<div itemscope itemtype=\"http://a.b/t\" itemid=\"a b\">x</div>", u"<div itemscope itemtype=\"http://a.b/t\" itemid=\"x.html\">x</div>",
       u"Bad value \"a b\" for attribute \"itemid\" on element \"div\": Illegal character in path segment: space is not allowed.",
       u8"Bad value “a b” for attribute “itemid” on element “div”: Illegal character in path segment. Space is not allowed."},
      {"accept", u"<input type=\"file\" accept=\"image/\">", u"<input type=\"file\" accept=\"image/*,.png, video/mp4\">",
       u"Bad value \"image/\" for attribute \"accept\" on element \"input\": Expected subtype but the literal ended.",
       u8"Bad value “image/” for attribute “accept” on element “input”: Expected subtype but the literal ended."},
      {"accept", u"<input type=\"file\" accept=\"png\">", u"<input type=\"file\" accept=\".png\">",
       u"Bad value \"png\" for attribute \"accept\" on element \"input\": Expected \"/\" but the literal ended.",
       u8"Bad value “png” for attribute “accept” on element “input”: Expected “/” but the literal ended."},
      {"accept", u"<input type=\"file\" accept=\"image/png;q=1\">", u"<input type=\"file\" accept=\"IMAGE/PNG\">",
       u"Bad value \"image/png;q=1\" for attribute \"accept\" on element \"input\": Expected a token character, whitespace or a comma but saw \";\" instead.",
       u8"Bad value “image/png;q=1” for attribute “accept” on element “input”: Expected a token character, whitespace or a comma but saw “;” instead."},
      {"accept", u"<input type=\"file\" accept=\"image/*,\">", u"<input type=\"file\" accept=\"audio/*, video/*\">",
       u"Bad value \"image/*,\" for attribute \"accept\" on element \"input\": Expected a MIME type but the literal ended.",
       u8"Bad value “image/*,” for attribute “accept” on element “input”: Expected a MIME type but the literal ended."},
      {"accept", u"<input type=\"file\" accept=\".a b\">", u"<input type=\"file\" accept=\".a,b/c\">",
       u"Bad value \".a b\" for attribute \"accept\" on element \"input\": Expected whitespace or a comma but saw \"b\" instead.",
       u8"Bad value “.a b” for attribute “accept” on element “input”: Expected whitespace or a comma but saw “b” instead."},
      {"week", u"<input type=\"week\" value=\"2021-W53\">", u"<input type=\"week\" value=\"2020-W53\">",
       u"Bad value \"2021-W53\" for attribute \"value\" on element \"input\": Week out of range.",
       u8"Bad value “2021-W53” for attribute “value” on element “input”: Week out of range."},
      {"week", u"<input type=\"week\" max=\"2019-W53\">", u"<input type=\"week\" max=\"2015-W53\">",
       u"Bad value \"2019-W53\" for attribute \"max\" on element \"input\": Week out of range.",
       u8"Bad value “2019-W53” for attribute “max” on element “input”: Week out of range."},
      {"id references", u"<input list=\"l\">", u"<input list=\"l\"><datalist id=\"l\"></datalist>",
       u"The \"list\" attribute of the \"input\" element must refer to a \"datalist\" element.",
       u8"The “list” attribute of the “input” element must refer to a “datalist” element."},
      {"id references", u"<input list=\"l\"><p id=\"l\">x</p>", u"<p>x</p><datalist id=\"l\"><option value=\"a\"></datalist><input list=\"l\">",
       u"The \"list\" attribute of the \"input\" element must refer to a \"datalist\" element.",
       u8"The “list” attribute of the “input” element must refer to a “datalist” element."},
      {"id references", u"<label for=\"c\">x</label>", u"<label for=\"c\">x</label><input id=\"c\">",
       u"The value of the \"for\" attribute of the \"label\" element must be the ID of a non-hidden form control.",
       u8"The value of the “for” attribute of the “label” element must be the ID of a non-hidden form control."},
      {"id references", u"<label for=\"c\">x</label><p id=\"c\">y</p>", u"<label for=\"c\">x</label><textarea id=\"c\"></textarea>",
       u"The value of the \"for\" attribute of the \"label\" element must be the ID of a non-hidden form control.",
       u8"The value of the “for” attribute of the “label” element must be the ID of a non-hidden form control."},
      {"id references", u"<label for=\"c\">x</label><input id=\"c\" type=\"hidden\">", u"<label for=\"c\">x</label><output id=\"c\"></output>",
       u"The value of the \"for\" attribute of the \"label\" element must be the ID of a non-hidden form control.",
       u8"The value of the “for” attribute of the “label” element must be the ID of a non-hidden form control."},
      {"id references", u"<table><tr><th id=\"h\">a</th><td headers=\"g\">b</td></tr></table>", u"<table><tr><th id=\"h\">a</th><td headers=\"h\">b</td></tr></table>",
       u"The \"headers\" attribute on the element \"td\" refers to the ID \"g\", but there is no \"th\" element with that ID in the same table.",
       u8"The “headers” attribute on the element “td” refers to the ID “g”, but there is no “th” element with that ID in the same table."},
      {"id references", u"<table><tr><td id=\"h\">a</td><td headers=\"h\">b</td></tr></table>", u"<table><tr><th id=\"h\">a</th><th headers=\"h\">b</th></tr></table>",
       u"The \"headers\" attribute on the element \"td\" refers to the ID \"h\", but there is no \"th\" element with that ID in the same table.",
       u8"The “headers” attribute on the element “td” refers to the ID “h”, but there is no “th” element with that ID in the same table."},
      {"id references", u"<table><tr><th id=\"h\">a</th></tr></table><table><tr><td headers=\"h\">b</td></tr></table>", u"<table><tr><td headers=\"h\">b</td><th id=\"h\">a</th></tr></table>",
       u"The \"headers\" attribute on the element \"td\" refers to the ID \"h\", but there is no \"th\" element with that ID in the same table.",
       u8"The “headers” attribute on the element “td” refers to the ID “h”, but there is no “th” element with that ID in the same table."},
      {"id references", u"<img src=\"a.png\" alt=\"\" usemap=\"#m\">", u"<img src=\"a.png\" alt=\"\" usemap=\"#m\"><map name=\"m\"></map>",
       u"The hash-name reference in attribute \"usemap\" referred to \"m\", but there is no \"map\" element with a \"name\" attribute with that value.",
       u8"The hash-name reference in attribute “usemap” referred to “m”, but there is no “map” element with a “name” attribute with that value."},
      {"id references", u"<img src=\"a.png\" alt=\"\" usemap=\"#M\"><map name=\"m\"></map>", u"<map name=\"m\"></map><img src=\"a.png\" alt=\"\" usemap=\"#m\">",
       u"The hash-name reference in attribute \"usemap\" referred to \"M\", but there is no \"map\" element with a \"name\" attribute with that value.",
       u8"The hash-name reference in attribute “usemap” referred to “M”, but there is no “map” element with a “name” attribute with that value."},
      {"image-candidate urls", u"<img src=\"a.png\" alt=\"\" srcset=\"http://a:b/c.png 2x\">", u"<img src=\"a.png\" alt=\"\" srcset=\"http://a:8/c.png 2x\">",
       u"Bad value \"http://a:b/c.png 2x\" for attribute \"srcset\" on element \"img\": Bad image-candidate URL: \"http://a:b/c.png\": Illegal character in port: \"b\" is not allowed.",
       u8"Bad value “http://a:b/c.png 2x” for attribute “srcset” on element “img”: Bad image-candidate URL: “http://a:b/c.png”: Illegal character in port: “b” is not allowed."},
      {"image-candidate urls", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 1x, b|c.png 2x\">", u"<img src=\"a.png\" alt=\"\" srcset=\"a.png 1x, b%7Cc.png 2x\">",
       u"Bad value \"a.png 1x, b|c.png 2x\" for attribute \"srcset\" on element \"img\": Bad image-candidate URL: \"b|c.png\": Illegal character in path segment: \"|\" is not allowed.",
       u8"Bad value “a.png 1x, b|c.png 2x” for attribute “srcset” on element “img”: Bad image-candidate URL: “b|c.png”: Illegal character in path segment. “|” is not allowed."},
      {"image-candidate urls", u"H:<link rel=\"preload\" as=\"image\" href=\"a.png\" imagesrcset=\"http://[x/a.png 2x\">", u"H:<link rel=\"preload\" as=\"image\" href=\"a.png\" imagesrcset=\"http://[::1]/a.png 2x\">",
       u"Bad value \"http://[x/a.png 2x\" for attribute \"imagesrcset\" on element \"link\": Bad image-candidate URL: \"http://[x/a.png\": Invalid host: unmatched \"[\".",
       u8"Bad value “http://[x/a.png 2x” for attribute “imagesrcset” on element “link”: Bad image-candidate URL: “http://[x/a.png”: Invalid host: Unmatched '['."},
      {"image-candidate urls", u"<picture><source srcset=\"http://a:b/x.png\"><img src=\"a.png\" alt=\"\"></picture>", u"<picture><source srcset=\"data:image/png;base64,eA== 2x\"><img src=\"a.png\" alt=\"\"></picture>",
       u"Bad value \"http://a:b/x.png\" for attribute \"srcset\" on element \"source\": Bad image-candidate URL: \"http://a:b/x.png\": Illegal character in port: \"b\" is not allowed.",
       u8"Bad value “http://a:b/x.png” for attribute “srcset” on element “source”: Bad image-candidate URL: “http://a:b/x.png”: Illegal character in port: “b” is not allowed."},
      {"refresh", u"H:<meta http-equiv=\"refresh\" content=\"0; url=http://a:b/\">", u"H:<meta http-equiv=\"refresh\" content=\"0; url=http://a:8/\">",
       u"Bad value \"0; url=http://a:b/\" for attribute \"content\" on element \"meta\": Illegal character in port: \"b\" is not allowed.",
       u8"Bad value “0; url=http://a:b/” for attribute “content” on element “meta”: Illegal character in port: “b” is not allowed."},
      {"refresh", u"H:<meta http-equiv=\"refresh\" content=\"0; url=a b\">", u"H:<meta http-equiv=\"refresh\" content=\"0; url=a%20b\">",
       u"Bad value \"0; url=a b\" for attribute \"content\" on element \"meta\": Illegal character in path segment: space is not allowed.",
       u8"Bad value “0; url=a b” for attribute “content” on element “meta”: Illegal character in path segment. Space is not allowed."},
      {"map names", u"<map name=\"a b\"></map>", u"<map name=\"a-b\"></map>",
       u"Bad value \"a b\" for attribute \"name\" on element \"map\": An ID must not contain whitespace.",
       u8"Bad value “a b” for attribute “name” on element “map”: An ID must not contain whitespace."},
      {"map names", u"<map name=\"\"></map>", u"<map name=\"x\" id=\"x\"></map>",
       u"Bad value \"\" for attribute \"name\" on element \"map\": An ID must not be the empty string.",
       u8"Bad value “” for attribute “name” on element “map”: An ID must not be the empty string."},
      {"links in body", u"<link rel=\"icon\" href=\"a.png\">", u"<link rel=\"stylesheet\" href=\"a.css\">",
       u"A \"link\" element must not appear as a descendant of a \"body\" element unless the \"link\" element has an \"itemprop\" attribute or has a \"rel\" attribute whose value contains \"dns-prefetch\", \"modulepreload\", \"pingback\", \"preconnect\", \"prefetch\", \"preload\", \"prerender\", or \"stylesheet\".",
       u8"A “link” element must not appear as a descendant of a “body” element unless the “link” element has an “itemprop” attribute or has a “rel” attribute whose value contains “dns-prefetch”, “modulepreload”, “pingback”, “preconnect”, “prefetch”, “preload”, “prerender”, or “stylesheet”."},
      {"links in body", u"<link rel=\"alternate\" href=\"a.xml\">", u"<link rel=\"PREFETCH\" href=\"a.html\">",
       u"A \"link\" element must not appear as a descendant of a \"body\" element unless the \"link\" element has an \"itemprop\" attribute or has a \"rel\" attribute whose value contains \"dns-prefetch\", \"modulepreload\", \"pingback\", \"preconnect\", \"prefetch\", \"preload\", \"prerender\", or \"stylesheet\".",
       u8"A “link” element must not appear as a descendant of a “body” element unless the “link” element has an “itemprop” attribute or has a “rel” attribute whose value contains “dns-prefetch”, “modulepreload”, “pingback”, “preconnect”, “prefetch”, “preload”, “prerender”, or “stylesheet”."},
      {"links in body", u"<link rel=\"\" href=\"a.css\">", u"<link rel=\"icon stylesheet\" href=\"a.css\">",
       u"A \"link\" element must not appear as a descendant of a \"body\" element unless the \"link\" element has an \"itemprop\" attribute or has a \"rel\" attribute whose value contains \"dns-prefetch\", \"modulepreload\", \"pingback\", \"preconnect\", \"prefetch\", \"preload\", \"prerender\", or \"stylesheet\".",
       u8"A “link” element must not appear as a descendant of a “body” element unless the “link” element has an “itemprop” attribute or has a “rel” attribute whose value contains “dns-prefetch”, “modulepreload”, “pingback”, “preconnect”, “prefetch”, “preload”, “prerender”, or “stylesheet”."},
      {"preload", u"H:<link rel=\"preload\" href=\"a.js\">", u"H:<link rel=\"preload\" href=\"a.js\" as=\"script\">",
       u"A \"link\" element with a \"rel\" attribute that contains the value \"preload\" must have an \"as\" attribute.",
       u8"A “link” element with a “rel” attribute that contains the value “preload” must have an “as” attribute."},
      {"preload", u"H:<link rel=\"PRELOAD\" href=\"a.css\">", u"H:<link rel=\"modulepreload\" href=\"a.js\">",
       u"A \"link\" element with a \"rel\" attribute that contains the value \"preload\" must have an \"as\" attribute.",
       u8"A “link” element with a “rel” attribute that contains the value “preload” must have an “as” attribute."},
      {"areas", u"<area href=\"a\" alt=\"a\">", u"<map name=\"m\"><area href=\"a\" alt=\"a\"></map>",
       u"The \"area\" element must have a \"map\" ancestor.",
       u8"The “area” element must have a “map” ancestor."},
      {"areas", u"<p><area href=\"a\" alt=\"a\"></p>", u"<map name=\"m\"><p><area href=\"a\" alt=\"a\"></p></map>",
       u"The \"area\" element must have a \"map\" ancestor.",
       u8"The “area” element must have a “map” ancestor."},
      {"titles", u"T:", u"T: x ",
       u"Element \"title\" must not be empty.",
       u8"Element “title” must not be empty."},
      {"titles", u"T: \t ", u"T:\u00A0",
       u"Element \"title\" must not be empty.",
       u8"Element “title” must not be empty."},
      {"titles", u"T:&#32;", u"T:&lt;!-- x --&gt;",
       u"Element \"title\" must not be empty.",
       u8"Element “title” must not be empty."},
      {"data urls", u"<a href=\"data:/example.com/\">x</a>", u"<a href=\"data:text/plain,/example.com/\">x</a>",
       u"Bad value \"data:/example.com/\" for attribute \"href\" on element \"a\": Expected a token character or a semicolon but saw \"/\" instead.",
       u8"Bad value “data:/example.com/” for attribute “href” on element “a”: Expected a token character or a semicolon but saw “/” instead."},
      {"data urls", u"<img src=\"data:image/png;base64\" alt=\"\">", u"<img src=\"data:,x\" alt=\"\">",
       u"Bad value \"data:image/png;base64\" for attribute \"src\" on element \"img\": Premature end of URI.",
       u8"Bad value “data:image/png;base64” for attribute “src” on element “img”: Premature end of URI."},
      {"data urls", u"<a href=\"data:text,x\">x</a>", u"<a href=\"data:;base64,eA==\">x</a>",
       u"Bad value \"data:text,x\" for attribute \"href\" on element \"a\": Expected a token character or \"/\" but saw \",\" instead.",
       u8"Bad value “data:text,x” for attribute “href” on element “a”: Expected a token character or “/” but saw “,” instead."},
      {"data urls", u"<a href=\"data:text/plain;charset,x\">x</a>", u"<a href=\"DATA:text/plain;charset=utf-8;a=b;base64,eA==\">x</a>",
       u"Bad value \"data:text/plain;charset,x\" for attribute \"href\" on element \"a\": Expected a double quote or a token character but saw \",\" instead.",
       u8"Bad value “data:text/plain;charset,x” for attribute “href” on element “a”: Expected a double quote or a token character but saw “,” instead."},
      {"table columns", u"<table><tr><td colspan=\"2\">x</td></tr></table>", u"<table><tr><td colspan=\"2\">x</td></tr><tr><td>a</td><td>b</td></tr></table>",
       u"Table column 2 established by element \"td\" has no cells beginning in it.",
       u8"Table column 2 established by element “td” has no cells beginning in it."},
      {"table columns", u"<table><tr><td colspan=\"3\">x</td></tr><tr><td colspan=\"2\">a</td><td>b</td></tr></table>", u"<table><tr><td colspan=\"3\">x</td></tr><tr><td>a</td><td>b</td><td>c</td></tr></table>",
       u"Table column 2 established by element \"td\" has no cells beginning in it.",
       u8"Table column 2 established by element “td” has no cells beginning in it."},
      {"table columns", u"<table><tr><td colspan=\"3\">x</td></tr></table>", u"<table><tbody><tr><td colspan=\"3\">x</td></tr></tbody><tbody><tr><td>a</td><td>b</td><td>c</td></tr></tbody></table>",
       u"Table columns in range 2\u20263 established by element \"td\" have no cells beginning in them.",
       u8"Table columns in range 2…3 established by element “td” have no cells beginning in them."},
      {"table columns", u"<table><tr><th colspan=\"2\">x</th><td>y</td></tr></table>", u"<table><thead><tr><th colspan=\"2\">x</th></tr></thead><tbody><tr><td>a</td><td>b</td></tr></tbody></table>",
       u"Table column 2 established by element \"th\" has no cells beginning in it.",
       u8"Table column 2 established by element “th” has no cells beginning in it."},
      {"table columns", u"<table><tr><td rowspan=\"2\">a</td><td colspan=\"2\">b</td></tr><tr><td colspan=\"2\">c</td></tr></table>", u"<table><tr><td rowspan=\"2\">a</td><td colspan=\"2\">b</td></tr><tr><td>c</td><td>d</td></tr></table>",
       u"Table column 3 established by element \"td\" has no cells beginning in it.",
       u8"Table column 3 established by element “td” has no cells beginning in it."},
      {"table columns", u"<table><tr><td colspan=\"2\">b<table><tr><td>x</td><td>y</td></tr></table></td></tr></table>", u"<table><tr><td colspan=\"2\">x</td></tr><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></table>",
       u"Table column 2 established by element \"td\" has no cells beginning in it.",
       u8"Table column 2 established by element “td” has no cells beginning in it."},
      {"table columns", u"<table><col span=\"2\"><tr><td colspan=\"2\">x</td></tr></table>", u"<table><col span=\"2\"><tr><td>x</td><td>y</td></tr></table>",
       u"Table column 2 established by element \"col\" has no cells beginning in it.",
       u8"Table column 2 established by element “col” has no cells beginning in it."},
      {"character references", u"<p>&#4294967393; x</p>", u"<p>&#x61; x</p>",
       u"Character reference outside the permissible Unicode range.",
       u8"Character reference outside the permissible Unicode range."},
      {"character references", u"<p>&#x100000061;</p>", u"<p>&#x1F600;</p>",
       u"Character reference outside the permissible Unicode range.",
       u8"Character reference outside the permissible Unicode range."},
      {"character references", u"<p title=\"&#99999999999999999999;\">x</p>", u"<p title=\"&#128512;\">x</p>",
       u"Character reference outside the permissible Unicode range.",
       u8"Character reference outside the permissible Unicode range."},
      {"data urls", u"<a href=\"data:;base64,@@@\">x</a>", u"<a href=\"data:;base64,eA%3D%3D\">x</a>",
       u"Bad value \"data:;base64,@@@\" for attribute \"href\" on element \"a\": Non-Base64 input: \"0x40\".",
       u8"Bad value “data:;base64,@@@” for attribute “href” on element “a”: Non-Base64 input: “0x40”."},
      {"data urls", u"<a href=\"data:text/plain;a=b;base64,\u00e9A==\">x</a>", u"<a href=\"data:text/plain;a=b;base64,eA==\">x</a>",
       u"Bad value \"data:text/plain;a=b;base64,\u00e9A==\" for attribute \"href\" on element \"a\": Non-Base64 input: \"0xc3\".",
       u8"Bad value “data:text/plain;a=b;base64,éA==” for attribute “href” on element “a”: Non-Base64 input: “0xc3”."},
      {"data urls", u"<a href=\"data:;base64,eA==%20\">x</a>", u"<a href=\"data:,eA==%20\">x</a>",
       u"Bad value \"data:;base64,eA==%20\" for attribute \"href\" on element \"a\": Non-Base64 input: \"0x20\".",
       u8"Bad value “data:;base64,eA==%20” for attribute “href” on element “a”: Non-Base64 input: “0x20”."},
      {"data urls", u"<a href=\"data:,%zz\">x</a>", u"<a href=\"data:,%7A\">x</a>",
       u"Bad value \"data:,%zz\" for attribute \"href\" on element \"a\": Percentage (\"%\") is not followed by two hexadecimal digits.",
       u8"Bad value “data:,%zz” for attribute “href” on element “a”: Percentage (\"%\") is not followed by two hexadecimal digits."},
      {"absolute urls", u"<input type=\"url\" value=\"not a url\">", u"<input type=\"url\" value=\"http://example.com/not%20a%20url\">",
       u"Bad value \"not a url\" for attribute \"value\" on element \"input\": The string \"not a url\" is not an absolute URL.",
       u8"Bad value “not a url” for attribute “value” on element “input”: The string “not a url” is not an absolute URL."},
      {"absolute urls", u"<input type=\"url\" value=\"http://a b/\">", u"<input type=\"url\" value=\"http://a/b\">",
       u"Bad value \"http://a b/\" for attribute \"value\" on element \"input\": Invalid host: Illegal character in domain: space is not allowed.",
       u8"Bad value “http://a b/” for attribute “value” on element “input”: Invalid host: Illegal character in domain: space is not allowed."},
      {"microdata", u"<p itemprop=\"name\">x</p>", u"<div itemscope><p itemprop=\"name\">x</p></div>",
       u"The \"itemprop\" attribute was specified, but the element is not a property of any item.",
       u8"The “itemprop” attribute was specified, but the element is not a property of any item."},
      {"microdata", u"<div itemscope itemprop=\"a\"><p>x</p></div>", u"<div itemscope><div itemscope itemprop=\"a\"><p>x</p></div></div>",
       u"The \"itemprop\" attribute was specified, but the element is not a property of any item.",
       u8"The “itemprop” attribute was specified, but the element is not a property of any item."},
      {"microdata", u"<div id=\"d\"><meta itemprop=\"n\" content=\"x\"></div><div itemscope itemref=\"e\"></div><p id=\"e\">y</p>",
       u"<div id=\"d\"><meta itemprop=\"n\" content=\"x\"></div><div itemscope itemref=\"e d\"></div><p id=\"e\">y</p>",
       u"The \"itemprop\" attribute was specified, but the element is not a property of any item.",
       u8"The “itemprop” attribute was specified, but the element is not a property of any item."},
      {"time text", u"<p><time>2011-11-<b>12</b></time></p>", u"<p><time datetime=\"2011-11-12\">2011-11-<b>12</b></time></p>",
       u"Element \"b\" is not allowed as a child of element \"time\" here.",
       u8"Element “b” not allowed as child of element “time” in this context. (Suppressing further errors from this subtree.)"},
      {"map names", u"<map id=\"a\" name=\"b\"><area alt=\"\" href=\"x\"></map>", u"<map id=\"a\" name=\"a\"><area alt=\"\" href=\"x\"></map>",
       u"The \"id\" attribute on a \"map\" element must have the same value as the \"name\" attribute.",
       u8"The “id” attribute on a “map” element must have an the same value as the “name” attribute."},
      {"titles", u"H:<title>u</title>", u"H:<meta name=\"description\" content=\"u\">",
       u"Element \"title\" is not allowed as a child of element \"head\" here.",
       u8"Element “title” not allowed as child of element “head” in this context. (Suppressing further errors from this subtree.)"},
      {"table rows", u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
       u"<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></table>",
       u"A table row was 1 columns wide, which is less than the column count established by the first row (2).",
       u8"A table row was 1 columns wide, which is less than the column count established by the first row (2).", 2},
      {"table rows", u"<table><tr><td>a</td><td>b</td><td rowspan=\"2\">b</td></tr><tr><td>c</td></tr></table>",
       u"<table><tr><td>a</td><td>b</td><td rowspan=\"2\">b</td></tr><tr><td colspan=\"2\">c</td></tr></table>",
       u"A table row was 1 columns wide, which is less than the column count established by the first row (3).",
       u8"A table row was 1 columns wide, which is less than the column count established by the first row (3).", 2},
      {"table rows", u"<table><thead><tr><td>a</td><td>b</td></tr></thead><tbody><tr><td>c</td></tr></tbody></table>",
       u"<table><thead><tr><td>a</td><td>b</td></tr></thead><tbody><tr><td>c</td><td>d</td></tr></tbody></table>",
       u"A table row was 1 columns wide, which is less than the column count established by the first row (2).",
       u8"A table row was 1 columns wide, which is less than the column count established by the first row (2).", 2},
      {"table rows", u"<table><col span=\"3\"><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td></tr></table>",
       u"<table><col span=\"3\"><tr><td>a</td><td>b</td><td>c</td></tr><tr><td colspan=\"3\">d</td></tr></table>",
       u"A table row was 1 columns wide, which is less than the column count established using column markup (3).",
       u8"A table row was 1 columns wide, which is less than the column count established using column markup (3)."},
      {"row groups", u"<table><tbody><tr><td rowspan=\"2\">a</td></tr></tbody></table>", u"<table><tbody><tr><td rowspan=\"0\">a</td></tr></tbody></table>",
       u"Table cell spans past the end of its row group established by a \"tbody\" element; clipped to the end of the row group.",
       u8"Table cell spans past the end of its row group established by a “tbody” element; clipped to the end of the row group."},
      {"row groups", u"<table><thead><tr><th rowspan=\"2\">a</th></tr></thead><tbody><tr><td>b</td></tr></tbody></table>",
       u"<table><thead><tr><th>a</th></tr></thead><tbody><tr><td>b</td></tr></tbody></table>",
       u"Table cell spans past the end of its row group established by a \"thead\" element; clipped to the end of the row group.",
       u8"Table cell spans past the end of its row group established by a “thead” element; clipped to the end of the row group."},
      {"row groups", u"<table><tr><td>a</td><td rowspan=\"3\">b</td></tr><tr><td>c</td></tr></table>",
       u"<table><tr><td>a</td><td rowspan=\"2\">b</td></tr><tr><td>c</td></tr></table>",
       u"Table cell spans past the end of its row group established by a \"tbody\" element; clipped to the end of the row group.",
       u8"Table cell spans past the end of its row group established by a “tbody” element; clipped to the end of the row group."},
      {"code points", u"<p>a\u0001b</p>", u"<p>a&#x2401;b</p>",
       u"Forbidden code point U+0001.",
       u8"Forbidden code point U+0001."},
      {"code points", u"<p title=\"a\u007Fb\">x</p>", u"<p title=\"a\tb\">x</p>",
       u"Forbidden code point U+007F.",
       u8"Forbidden code point U+007f."},
      {"code points", u"<!-- a\uFDD0b -->", u"<!-- a\uFDCFb -->",
       u"Forbidden code point U+FDD0.",
       u8"Forbidden code point U+fdd0."},
};

TEST(EngineAttributeValues, EachFaultGivesOneMessageOfNusKindAndItsValidTwinNone) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.family) + ": " + utf8(row.fault) + "\n  Nu: " + reinterpret_cast<const char*>(row.nu));
    const std::vector<Message> found = check(row.fault);
    ASSERT_EQ(found.size(), 1u) << texts(found);
    EXPECT_EQ(found[0].text.toStdString(), utf8(row.expected));
    EXPECT_EQ(found[0].line, lineOf(row.fault));
    EXPECT_EQ(found[0].type, row.type);
    const std::vector<Message> twin = check(row.twin);
    EXPECT_TRUE(twin.empty()) << utf8(row.twin) << texts(twin);
  }
}

// Cells that span down many rows, wide cells and many references: every message is the right one, and
// the work stays in proportion to the page (each spanning cell is put in and taken out of the table's
// columns once; a row finds its first free column in one look).
TEST(EngineAttributeValues, TablesAndReferencesOfAnySizeAreJudgedWhole) {
  const auto repeat = [](std::u16string_view s, size_t n) {
    std::u16string out;
    for (size_t k = 0; k < n; ++k) out += s;
    return out;
  };
  // 1,000 cells span down to the end of the rows, then 20,000 rows of one cell each: every column
  // has a cell beginning in it.
  EXPECT_EQ(texts(check(u"<table><tr>" + repeat(u"<td rowspan=\"0\">a</td>", 1000) + u"</tr>" + repeat(u"<tr><td>b</td></tr>", 20000) +
                        u"</table>")),
            "");
  // Cells that end one row after another free their columns in turn: the cells of the rows below
  // begin in the first column they leave; in the last row every column is free again, and its second
  // cell makes a column (1,002) that no cell begins in. From the fourth row on, each row of one cell
  // ends before the columns still taken from above: 998 rows narrower than the first.
  std::u16string stair = u"<table><tr>";
  for (int k = 2; k <= 1001; ++k) stair += u"<td rowspan=\"" + QString::number(k).toStdU16String() + u"\">a</td>";
  stair += u"</tr>" + repeat(u"<tr><td>b</td></tr>", 1000) + u"<tr><td colspan=\"1000\">c</td><td colspan=\"2\">d</td></tr></table>";
  std::vector<Message> steps = check(stair);
  const auto narrow = std::remove_if(steps.begin(), steps.end(), [](const Message& m) {
    return m.text == QStringLiteral("A table row was 1 columns wide, which is less than the column count established by the first row (1000).");
  });
  EXPECT_EQ(steps.end() - narrow, 998);
  steps.erase(narrow, steps.end());
  ASSERT_EQ(steps.size(), 1u) << texts(steps);
  EXPECT_EQ(steps[0].text.toStdString(), "Table column 1002 established by element \"td\" has no cells beginning in it.");
  // 20,000 cells of 1,000 columns each: 20 million columns, a message for each cell's columns up to
  // the bound of messages, and a note of how many more there were.
  const std::vector<Message> wide = check(u"<table><tr>" + repeat(u"<td colspan=\"1000\">x</td>", 20000) + u"</tr></table>");
  ASSERT_EQ(wide.size(), static_cast<size_t>(kMaxHtmlMessages) + 1);
  EXPECT_EQ(wide[1].text.toStdString(), "Table columns in range 2\u20261000 established by element \"td\" have no cells beginning in them.");
  EXPECT_EQ(wide.back().text.toStdString(), "Table columns in range 9999002\u202610000000 established by element \"td\" have no cells beginning in them.");
  EXPECT_EQ(wide[0].text.toStdString(), "10000 further messages of the HTML checks were left out.");
  // References to ids that are not there, forward and back, and many of them in one headers value.
  const std::vector<Message> refs =
      check(repeat(u"<label for=\"a\">x</label>", 5000) + u"<p id=\"a\">y</p><table><tr><th id=\"h\">h</th><td headers=\"" +
            repeat(u"h g ", 5000) + u"\">c</td></tr></table>");
  ASSERT_EQ(refs.size(), 10000u) << texts(std::vector<Message>(refs.begin(), refs.begin() + 3));
  EXPECT_EQ(refs.front().text.toStdString(),
            "The value of the \"for\" attribute of the \"label\" element must be the ID of a non-hidden form control.");
  EXPECT_EQ(refs.back().text.toStdString(),
            "The \"headers\" attribute on the element \"td\" refers to the ID \"g\", but there is no \"th\" element with that ID in the same table.");
}

// A time without a datetime attribute holds text only: each element in it is told, and its text, read
// through them, is judged as a date or time. The Nu checker (vnu-jar 26.10.12) tells the same faults:
// "Element “b” not allowed as child of element “time” in this context. (Suppressing further errors
// from this subtree.)" and "The text content of element “time” was not in the required format: The
// literal did not satisfy the time-datetime format.".
TEST(EngineAttributeValues, ATimeWithoutDatetimeHoldsItsDateAsTextOnly) {
  const std::pair<std::u16string_view, std::vector<std::string>> cases[] = {
      {u"<p><time><b>x</b></time></p>",
       {"Element \"b\" is not allowed as a child of element \"time\" here.",
        "The text content of element \"time\" was not in the required format: The literal did not satisfy the time-datetime format."}},
      {u"<p><time><span>a</span><!-- 2011 --><b title=\"a>b\">b</b></time></p>",
       {"Element \"span\" is not allowed as a child of element \"time\" here.", "Element \"b\" is not allowed as a child of element \"time\" here.",
        "The text content of element \"time\" was not in the required format: The literal did not satisfy the time-datetime format."}},
      {u"<p><time>2011-<i>11</i>-12</time></p>", {"Element \"i\" is not allowed as a child of element \"time\" here."}},
      {u"<p><time datetime=\"2011-11-12\"><i>a</i> day</time></p>", {}},
  };
  for (const auto& [line, expected] : cases) {
    SCOPED_TRACE(utf8(line));
    std::vector<std::string> found;
    for (const Message& m : check(line)) found.push_back(m.text.toStdString());
    std::sort(found.begin(), found.end());
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(found, sorted);
  }
}

// The element's other attributes, for the pure checks.
struct Attributes {
  std::vector<std::pair<std::u16string_view, std::u16string_view>> list;
  OtherAttributes others() const {
    return OtherAttributes(this, [](const void* c, std::u16string_view name) -> std::optional<std::u16string_view> {
      for (const auto& [n, v] : static_cast<const Attributes*>(c)->list)
        if (n == name) return v;
      return std::nullopt;
    });
  }
};

std::string faultOf(std::u16string_view element, std::u16string_view attribute, std::u16string_view value, const Attributes& with = {}) {
  const std::optional<AttributeValueFault> f = checkAttributeValue(element, attribute, value, with.others());
  return f ? utf8(f->text) : std::string();
}

TEST(EngineAttributeValues, OnlyTheElementsTheSyntaxBelongsToAreJudged) {
  // "value" is an integer on li only; "width" is no dimension on a table cell (it is obsolete there,
  // which the attribute tables tell); "content" is a refresh only with http-equiv="refresh".
  EXPECT_EQ(faultOf(u"input", u"value", u"x"), "");
  EXPECT_NE(faultOf(u"li", u"value", u"x"), "");
  EXPECT_EQ(faultOf(u"td", u"width", u"20%"), "");
  EXPECT_EQ(faultOf(u"meta", u"content", u"5;url=x"), "");
  EXPECT_EQ(faultOf(u"meta", u"content", u"5;url=x", {{{u"name", u"refresh"}}}), "");
  EXPECT_NE(faultOf(u"meta", u"content", u"5;url=x", {{{u"http-equiv", u"Refresh"}}}), "");
  EXPECT_EQ(faultOf(u"script", u"type", u"module"), "");
  EXPECT_EQ(faultOf(u"script", u"type", u""), "");
  EXPECT_EQ(faultOf(u"script", u"type", u"text/x-handlebars-template"), "");
  for (const std::u16string_view name : {u"width", u"datetime", u"srcset", u"sizes", u"coords", u"autocomplete", u"rel"})
    EXPECT_TRUE(hasValueSyntax(name)) << utf8(name);
  EXPECT_FALSE(hasValueSyntax(u"class"));
  EXPECT_FALSE(hasValueSyntax(u"href"));  // URLs are parsed apart
}

TEST(EngineAttributeValues, LongValuesAreJudgedToTheirEndAndShownShort) {
  const size_t n = 200000;
  std::u16string digits(n, u'7');
  EXPECT_EQ(faultOf(u"img", u"width", digits), "");
  EXPECT_EQ(faultOf(u"img", u"width", digits + u"%"), "Expected a digit but saw \"%\" instead.");
  std::u16string poly;
  for (size_t k = 0; k < n; ++k) poly += k ? u",1" : u"1";
  EXPECT_EQ(faultOf(u"area", u"coords", poly, {{{u"shape", u"poly"}}}), "");
  EXPECT_EQ(faultOf(u"area", u"coords", poly + u",1", {{{u"shape", u"poly"}}}),
            "A polyline must have an even number of comma-separated integers.");
  // Candidates of distinct densities, then one that repeats the first.
  std::u16string srcset;
  for (size_t k = 1; k <= 20000; ++k) srcset += u"a.png " + QString::number(k).toStdU16String() + u"x, ";
  EXPECT_EQ(faultOf(u"img", u"srcset", srcset + u"b.png 3.5x"), "");
  EXPECT_EQ(faultOf(u"img", u"srcset", srcset + u"b.png 1x"), "Density for image \"b.png\" is identical to density for image \"a.png\".");
  // Open parentheses without end in a media condition; a duration of many components; a long URL
  // shown cut short.
  EXPECT_EQ(faultOf(u"img", u"sizes", std::u16string(n, u'(') + u" 5px, 1px", {{{u"srcset", u"a 1w"}}}).substr(0, 36),
            "Bad media condition: Parse Error at ");
  std::u16string duration;
  for (size_t k = 0; k < n / 4; ++k) duration += u"1h ";
  EXPECT_EQ(faultOf(u"time", u"datetime", duration), "");
  EXPECT_EQ(faultOf(u"time", u"datetime", duration + u"x"), "The literal did not satisfy the time-datetime format.");
  const std::u16string url(n, u'u');
  const std::string fault = faultOf(u"img", u"srcset", url + u" 2q");
  EXPECT_LT(fault.size(), 200u) << fault.substr(0, 300);
}

}  // namespace
}  // namespace qelengine
