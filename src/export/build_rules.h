// Style records to rules: which records are exported, the reduction of each against the
// record it is based on, and the declarations each one yields, written as CSS text.
#pragma once

#include "export/write_rules.h"
#include "format/byte_view.h"

namespace cssfilter {

// Writes through `writer` one rule for every exported record of the style table of
// `document`, in table order: the whole export-form block, its header already checked, as
// the export's own copy. A record is exported when it has a name, is a paragraph or a
// character style, is not the first one named "[NORMAL]" (letter case ignored), and still
// carries a declaration once the attributes it shares with the record it is based on are
// removed. `screenDpi` converts border widths into pixels.
//
// Two passes over the table: the first steps through every record and converts the names
// of those exported into selector texts; the second reduces each exported record in the
// copy (a based-on record earlier in the table has been reduced before it) and writes its
// rule. So FILTER_BAD_STYLE_NAME, raised when a style name holds '#', '{', '}', '/', '@' or
// '\\', and FILTER_BAD_INPUT, raised when the table or one of its records leads outside
// the block or a record is smaller than its fixed header, come before any text is
// written. A based-on position beyond the table leaves a record unreduced.
void buildRules(MutableByteView document, int screenDpi, CssWriter& writer);

}  // namespace cssfilter
