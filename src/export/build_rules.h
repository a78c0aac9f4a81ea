// The conversion of a host document's style records into the rules of a style sheet.
#pragma once

#include "format/byte_view.h"
#include "model/stylesheet.h"

namespace cssfilter {

// Appends to `stylesheet` one rule for every exported record of the style table of
// `document` (the whole locked export-form block, its header already checked), in table
// order. A record is exported when it has a name, is a paragraph or a character style, is
// not the first one named "[NORMAL]" (letter case ignored), and still carries a
// declaration once the attributes it shares with the record it is based on are removed.
// `screenDpi` converts border widths into pixels.
//
// The reduction works on a private copy of the table; `document` is only read. Raises
// FILTER_BAD_STYLE_NAME when a style name holds '#', '{', '}', '/', '@' or '\\', and
// FILTER_BAD_INPUT when the table or one of its records leads outside the block or a
// record is smaller than its fixed header. A based-on position beyond the table leaves a
// record unreduced.
void buildRules(ByteView document, int screenDpi, Stylesheet& stylesheet);

}  // namespace cssfilter
