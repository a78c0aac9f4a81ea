// Style records to rules: which records are exported, the reduction of each against the
// record it is based on, and the declarations each one yields, written as CSS text.
#pragma once

#include "export/document_reader.h"
#include "export/write_rules.h"

namespace cssfilter {

// Writes through `writer` one rule for every exported record of the style table of
// `document`, the export-form block whose header has been checked, in table order. A
// record is exported when it has a name, is a paragraph or a character style, is not the
// first one named "[NORMAL]" (letter case ignored), and still carries a declaration once
// the attributes it shares with the record it is based on are removed. `screenDpi`
// converts border widths into pixels.
//
// Two passes over the table: the first reads every record once, keeping what the
// conversion uses of it, and converts the names of those exported into selector texts;
// the second reduces each exported style against the one it is based on (a based-on style
// earlier in the table has been reduced before it) and writes its rule. So
// FILTER_BAD_INPUT, raised when the table or one of its records leads outside the block or
// a record is smaller than its fixed header, and then FILTER_BAD_STYLE_NAME, raised when a
// style name holds '#', '{', '}', '/', '@' or '\\', come before any text is written. A
// based-on position beyond the table leaves a style unreduced. The host's block is never
// written.
void buildRules(DocumentReader& document, int screenDpi, CssWriter& writer);

}  // namespace cssfilter
