// Shorthand expansion: which single declarations each pair becomes, and in what order.
#include "css/shorthand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sheet_description.h"

namespace cssfilter {
namespace {

using testing::RecordingSink;

struct ExpandCase {
  const char* name;
  const char* value;
  const char* declarations;
};

const ExpandCase kExpansions[] = {
    // Box sides: the order of the declarations follows the number of words.
    {"margin", "1px", "margin-top:1px|margin-bottom:1px|margin-right:1px|margin-left:1px"},
    {"margin", "1px 2px", "margin-top:1px|margin-bottom:1px|margin-right:2px|margin-left:2px"},
    {"margin", "1px 2px 3px", "margin-top:1px|margin-right:2px|margin-left:2px|margin-bottom:3px"},
    {"margin", "1px 2px 3px 4px", "margin-top:1px|margin-right:2px|margin-bottom:3px|margin-left:4px"},
    {"margin", "1px 2px 3px 4px 5px", ""},
    {"margin", "0 auto", ""},  // each word fails the margin check
    {"margin", "0 1em", "margin-right:1em|margin-left:1em"},
    {"padding", "'1px 2px'", "padding-top:1px|padding-bottom:1px|padding-right:2px|padding-left:2px"},
    {"border-style", "solid dotted",
     "border-top-style:solid|border-bottom-style:solid|"
     "border-right-style:dotted|border-left-style:dotted"},
    {"border-width", "thin",
     "border-top-width:thin|border-bottom-width:thin|border-right-width:thin|"
     "border-left-width:thin"},
    {"border-color", "red #00f rgb(0,0,0)",
     "border-top-color:red|border-right-color:#00f|"
     "border-left-color:#00f|border-bottom-color:rgb(0,0,0)"},

    // Border: widths, then styles, then colours, each group over the four sides.
    {"border", "1px solid red",
     "border-top-width:1px|border-bottom-width:1px|border-right-width:1px|border-left-width:1px|"
     "border-top-style:solid|border-bottom-style:solid|border-right-style:solid|border-left-style:solid|"
     "border-top-color:red|border-bottom-color:red|border-right-color:red|border-left-color:red"},
    {"border", "thick double #F00",
     "border-top-width:6px|border-bottom-width:6px|border-right-width:6px|border-left-width:6px|"
     "border-top-style:double|border-bottom-style:double|border-right-style:double|border-left-style:double|"
     "border-top-color:#F00|border-bottom-color:#F00|border-right-color:#F00|border-left-color:#F00"},
    {"border", "1px 2px solid",
     "border-top-width:1px|border-bottom-width:1px|border-right-width:2px|border-left-width:2px|"
     "border-top-style:solid|border-bottom-style:solid|border-right-style:solid|border-left-style:solid"},
    {"border", "1px solid RED",
     "border-top-width:1px|border-bottom-width:1px|border-right-width:1px|border-left-width:1px|"
     "border-top-style:solid|border-bottom-style:solid|border-right-style:solid|border-left-style:solid|"
     "border-top-color:red|border-bottom-color:red|border-right-color:red|border-left-color:red"},
    {"border", "solid RGB(0,0,0)",
     "border-top-style:solid|border-bottom-style:solid|border-right-style:solid|border-left-style:solid"},
    {"border", "medium none",  // "medium" is no style and no colour, so a width keyword
     "border-top-width:4px|border-bottom-width:4px|border-right-width:4px|border-left-width:4px|"
     "border-top-style:none|border-bottom-style:none|border-right-style:none|border-left-style:none"},
    {"border", "1PX", ""},  // tested as written: not a length, and nothing else

    // One border side: one declaration per word, in the order of the words.
    {"border-left", "red thin dotted",
     "border-left-color:red|border-left-width:2px|border-left-style:dotted"},
    {"border-top", "2pt Solid", "border-top-width:2pt|border-top-style:Solid"},
    {"border-bottom", "BLUE 1px 2px",
     "border-bottom-color:blue|border-bottom-width:1px|border-bottom-width:2px"},
    {"BORDER-RIGHT", "none", "border-right-style:none"},

    // Text decoration: the three words the host knows, exact case.
    {"text-decoration", "underline overline", "text-decoration:underline"},
    {"text-decoration", "line-through underline", "text-decoration:line-through underline"},
    {"text-decoration", "Underline", ""},
    {"text-decoration", "blink", ""},

    // List style: type and position keywords, exact case, in the order written.
    {"list-style", "square inside", "list-style-type:square|list-style-position:inside"},
    {"list-style", "Square", ""},
    {"list-style", "none url(a.png) georgian outside",
     "list-style-type:georgian|list-style-position:outside"},
    {"list-style", "hebrew", ""},

    // Background: only the first colour.
    {"background", "#fff no-repeat", "background-color:#fff"},
    {"background", "no-repeat #fff", "background-color:#fff"},
    {"background", "WHITE", "background-color:white"},
    {"background", "red blue", "background-color:red"},
    {"background", "url(a.png) no-repeat", ""},

    // Font family: the first family only.
    {"font-family", "'Times New Roman', serif", "font-family:Times New Roman"},
    {"font-family", "\"Open Sans\"", "font-family:Open Sans"},
    {"font-family", "'Unclosed", "font-family:Unclosed"},
    {"font-family", "Arial, Helvetica", "font-family:Arial"},
    {"font-family", "Segoe UI , Arial", "font-family:Segoe UI"},
    {"font-family", ", Arial", ""},
    {"font-family", "   ", ""},
    {"font-family", "' ', serif", ""},

    // Font: keywords and sizes in any order, then the first family.
    {"font", "bold 12pt/14pt Arial, sans-serif",
     "font-weight:bold|font-size:12pt|line-height:14pt|font-family:Arial"},
    {"font", "12px/1.5 Verdana", "font-size:12px|font-family:Verdana"},
    {"font", "medium Arial", "font-family:medium"},
    {"font", "italic small-caps 100 10px 'Times New Roman'",
     "font-style:italic|font-variant:small-caps|font-weight:100|font-size:10px|font-family:Times New Roman"},
    {"font", "BOLD ITALIC 12PT \"Gill Sans\" bold",  // keywords folded; the family's words walked on
     "font-weight:bold|font-style:italic|font-size:12pt|font-family:Gill Sans|font-weight:bold"},
    {"font", "12 serif", "font-size:12|font-family:serif"},
    {"font", "900 x", "font-weight:900|font-family:x"},  // the last weight keyword
    {"font", "normal normal 400 1em/2em a",
     "font-style:normal|font-style:normal|font-weight:400|font-size:1em|"
     "line-height:2em|font-family:a"},
    {"font", ", Arial bold", "font-weight:bold"},  // the family is taken even when it adds nothing

    // Single properties pass through; unknown names and "outline" add nothing.
    {"color", "red", "color:red"},
    {"Font-Size", "12pt", "font-size:12pt"},
    {"outline", "1px solid", ""},
    {"colour", "red", ""},
};

TEST(ExpandDeclaration, ProducesCheckedSingleDeclarationsInOrder) {
  for (const ExpandCase& c : kExpansions) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.value);
    RecordingSink sink;
    expandDeclaration(sink, c.name, c.value);
    EXPECT_EQ(sink.describe(), c.declarations);
  }
}

TEST(ForEachWord, CutsAtSpacesAfterUnquoting) {
  const std::pair<const char*, std::vector<std::string_view>> cases[] = {
      {"a b  c", {"a", "b", "c"}},
      {"'a b'", {"a", "b"}},
      {" a", {"", "a"}},  // only a first word can be empty
      {"a \t b", {"a", "b"}},
      {"a\tb", {"a\tb"}},  // only the space separates words
      {"", {""}},
      {"a ", {"a"}},
  };
  for (const auto& [text, words] : cases) {
    SCOPED_TRACE(text);
    std::vector<std::string_view> cut;
    forEachWord(text, [&](std::string_view word) { cut.push_back(word); });
    EXPECT_EQ(cut, words);
  }
}

}  // namespace
}  // namespace cssfilter
