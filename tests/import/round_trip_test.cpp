// Both directions together: CSS imported, its records placed in the style table of an
// export-form host document, exported again as CSS.
#include <gtest/gtest.h>

#include <string>

#include "cssfilter/cssfilter.h"
#include "format/layout.h"
#include "platform/global_memory.h"
#include "support/host_document.h"
#include "support/import_document.h"

namespace cssfilter::testing {
namespace {

// The CSS that exporting the imported records of `css` gives, or a failure.
std::string roundTrip(const std::string& css) {
  const ImportResult imported = importCss(css);
  EXPECT_EQ(imported.code, FILTER_OK);
  if (imported.code != FILTER_OK) return {};
  const Bytes records(imported.bytes.begin() + layout::ImportHeader::size, imported.bytes.end());
  const BuiltDocument document =
      HostDocumentBuilder()
          .rawRecords(records, static_cast<std::uint16_t>(imported.document->recordCount))
          .build();
  GlobalBlock block(document.bytes);
  HGLOBAL text = nullptr;
  const FilterError code = QZ_Export(block.handle(), INVALID_HANDLE_VALUE, &text, nullptr, nullptr);
  EXPECT_EQ(code, FILTER_OK);
  if (code != FILTER_OK) return {};
  const Bytes bytes = globalBlockContents(text);
  platform::globalFree(text);
  EXPECT_FALSE(bytes.empty());
  if (bytes.empty()) return {};
  EXPECT_EQ(bytes.back(), 0);
  return std::string(bytes.begin(), bytes.end() - 1);
}

TEST(RoundTrip, ParagraphAndCharacterStyles) {
  // What both directions know survives the trip: alignment, keep and widow flags, margins,
  // line spacing, borders, lists, face, size, weight, style, decoration and colours.
  // Records the import leaves without a kind (display: none) are not exported. The trip is
  // not lossless: the import marks the fields it sets in paragraphAttributeFlags, which the
  // export does not read, so a paragraph style without a list (list type 0, not set) comes
  // back as a disc list, inside for a first-line indent that is not negative; and entries
  // (display, box values, the table-cell block) are not exported at all.
  const std::string css =
      "h1 { font: bold 16pt Arial; margin: 6pt 0pt; text-align: center; color: #FF8000 }\n"
      "li.item { list-style: square; line-height: 150%; margin-left: 1in }\n"
      "em { display: inline; font-style: italic; text-decoration: underline line-through; background-color: "
      "navy }\n"
      "hidden { display: none }\n"
      "p.box { display: block; border: 1.5pt double; page-break-inside: avoid; widows: 3 }\n";
  EXPECT_EQ(
      roundTrip(css),
      "h1 {"
      "\r\n\ttext-align: center;"
      "\r\n\twidows: 2;\r\n\torphans: 2;"
      "\r\n\tmargin-left: 0pt;\r\n\tmargin-right: 0pt;\r\n\tmargin-top: 6pt;\r\n\tmargin-bottom: 6pt;"
      "\r\n\tlist-style-type: disc;\r\n\tlist-style-position: inside;"
      "\r\n\tfont-family: 'Arial';\r\n\tfont-size: 16pt;\r\n\tfont-weight: bold;\r\n\tfont-style: normal;"
      "\r\n\tcolor: #FF8000;"
      "\r\n}\r\n"
      "li.item {"
      "\r\n\ttext-align: left;"
      "\r\n\twidows: 2;\r\n\torphans: 2;"
      "\r\n\tmargin-left: 18pt;\r\n\tmargin-right: 0pt;\r\n\tmargin-top: 0pt;\r\n\tmargin-bottom: 0pt;"
      "\r\n\tline-height: 150%;"
      "\r\n\tlist-style-type: square;\r\n\tlist-style-position: outside;"
      "\r\n\tfont-style: normal;"
      "\r\n}\r\n"
      "em {"
      "\r\n\tfont-style: italic;"
      "\r\n\ttext-decoration: underline line-through;"
      "\r\n\tbackground-color: #000080;"
      "\r\n}\r\n"
      "p.box {"
      "\r\n\ttext-align: left;"
      "\r\n\tpage-break-inside: avoid;"
      "\r\n\twidows: 3;\r\n\torphans: 3;"
      "\r\n\tmargin-left: 0pt;\r\n\tmargin-right: 0pt;\r\n\tmargin-top: 0pt;\r\n\tmargin-bottom: 0pt;"
      "\r\n\tborder-left-width: 2px;\r\n\tborder-left-style: double;"
      "\r\n\tborder-right-width: 2px;\r\n\tborder-right-style: double;"
      "\r\n\tborder-top-width: 2px;\r\n\tborder-top-style: double;"
      "\r\n\tborder-bottom-width: 2px;\r\n\tborder-bottom-style: double;"
      "\r\n\tpadding-top: 0pt;\r\n\tpadding-right: 0pt;\r\n\tpadding-bottom: 0pt;\r\n\tpadding-left: 0pt;"
      "\r\n\tlist-style-type: disc;\r\n\tlist-style-position: inside;"
      "\r\n\tfont-style: normal;"
      "\r\n}\r\n");
}

}  // namespace
}  // namespace cssfilter::testing
