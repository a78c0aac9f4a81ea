// A generated export-form document of a few thousand styles that reaches every declaration
// the export writes, long names that cross and exceed the text buffer, faces that need
// escapes, and based-on positions of every kind (earlier, later, beyond the table, the body
// style). Its text and the sizes of the writes that deliver it were recorded from the
// export before it wrote declarations straight into its text buffer, and are kept in
// tests/export/large_document_expected.h.
#pragma once

#include "support/host_document.h"

namespace cssfilter::testing {

BuiltDocument largeExportDocument();

}  // namespace cssfilter::testing
