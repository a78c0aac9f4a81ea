// The host format's named values as lookup tables, for listings and failure messages: each
// group of host_format.def as an array of {value, name, display text}. Header-only, so that
// the command-line tool and the tests read the same rows the layout header is made from.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cssfilter::host_format {

struct NamedValue {
  std::uint32_t value;
  std::string_view name;  // the constant's name in layout.h without its k: "KeepWithNext"
  std::string_view text;  // for listings: "keep with next"
};
using NamedValues = std::span<const NamedValue>;

#define CSSFILTER_NAMED_VALUE(value, Name, text) {value, #Name, text},

inline constexpr NamedValue kStyleKinds[] = {
#define HOST_STYLE_KIND CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};
inline constexpr NamedValue kAttributeFlags[] = {
#define HOST_ATTRIBUTE_FLAG CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};
inline constexpr NamedValue kParagraphAttributeFlags[] = {
#define HOST_PARAGRAPH_ATTRIBUTE_FLAG CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};
inline constexpr NamedValue kParagraphFlags[] = {
#define HOST_PARAGRAPH_FLAG CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};
inline constexpr NamedValue kAlignments[] = {
#define HOST_ALIGNMENT CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};
inline constexpr NamedValue kBorderFlags[] = {
#define HOST_BORDER_FLAG CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};
inline constexpr NamedValue kListTypes[] = {
#define HOST_LIST_TYPE CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};
inline constexpr NamedValue kBulletChars[] = {
#define HOST_BULLET_CHAR CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};
inline constexpr NamedValue kEntryKinds[] = {
#define HOST_ENTRY_KIND CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};
inline constexpr NamedValue kEntryUnits[] = {
#define HOST_ENTRY_UNIT CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};
inline constexpr NamedValue kKeywordCodes[] = {
#define HOST_KEYWORD_CODE CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};
inline constexpr NamedValue kCellFlags[] = {
#define HOST_CELL_FLAG CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};
inline constexpr NamedValue kVerticalAligns[] = {
#define HOST_VERTICAL_ALIGN CSSFILTER_NAMED_VALUE
#include "format/host_format.def"
};

#undef CSSFILTER_NAMED_VALUE

// The row whose value is `value`, or null.
inline const NamedValue* find(NamedValues values, std::uint32_t value) {
  for (const NamedValue& row : values)
    if (row.value == value) return &row;
  return nullptr;
}

// The rows of the bits set in `flags`, in table order, joined by `separator`, using each
// row's name (`useText` false) or display text; bits no row names are appended as one
// hexadecimal number ("0x400"). Empty for 0.
inline std::string bitNames(std::uint32_t flags, NamedValues bits, std::string_view separator, bool useText) {
  std::string text;
  std::uint32_t unnamed = flags;
  for (const NamedValue& row : bits) {
    if ((flags & row.value) == 0) continue;
    unnamed &= ~row.value;
    if (!text.empty()) text += separator;
    text += useText ? row.text : row.name;
  }
  if (unnamed != 0) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    for (std::uint32_t rest = unnamed; rest != 0; rest >>= 4)
      digits.insert(digits.begin(), kDigits[rest & 0xF]);
    if (!text.empty()) text += separator;
    text += "0x" + digits;
  }
  return text;
}

}  // namespace cssfilter::host_format
