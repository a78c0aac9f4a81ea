// The round-trip page: texts of the style sheet shown as text, specimens that fetch nothing.
#include "report_page.h"

#include <gtest/gtest.h>

#include <string>

#include "round_trip.h"

namespace cssfilter::tool {
namespace {

TEST(EscapedHtml, EveryMarkupCharacter) {
  EXPECT_EQ(escapedHtml("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
  EXPECT_EQ(escapedHtml("plain text"), "plain text");
}

TEST(ReportPage, HostileTextsStayText) {
  const std::string css =
      "p.a</style><script>alert(1)</script> { color: red }\n"
      "h1 { font-family: \"</style><img src=x onerror=alert(1)>\"; color: blue\" onmouseover=\"alert(1) }\n"
      "h2 { background: url(\"http://example.invalid/x.png\"); color: red; margin-left: 1in }\n";
  const std::string page =
      reportPage(classifyConversion(css, roundTripText(css), {}, roundTripText), "a<b>.css");
  // Only the page's own markup: no element and no attribute from the sheet.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("</style><"), page.find("</style></head>"));
  EXPECT_EQ(page.find("onmouseover=\""), std::string::npos);
  EXPECT_NE(page.find("p.a&lt;/style&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("What came across: a&lt;b&gt;.css"), std::string::npos);
  // Nothing to fetch: a url() is listed but left out of the specimen, and the page forbids loads.
  EXPECT_EQ(page.find("style=\"background: url("), std::string::npos);
  EXPECT_NE(page.find("background: url(&quot;http://example.invalid/x.png&quot;)"), std::string::npos);
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
  // The specimens carry the declarations that may stand in them.
  EXPECT_NE(page.find("style=\"color: red; margin-left: 1in; \""), std::string::npos);
}

}  // namespace
}  // namespace cssfilter::tool
