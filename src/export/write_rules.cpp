// Printing rules as CSS text.
#include "export/write_rules.h"

#include <algorithm>
#include <cstring>

namespace cssfilter {
namespace {

constexpr std::string_view kDeclarationStart = "\r\n\t";
constexpr std::string_view kNameEnd = ": ";
constexpr std::string_view kRuleEnd = "\r\n}\r\n";
constexpr std::string_view kFamilyStart = "\r\n\tfont-family: '";
constexpr std::string_view kFamilyEnd = "';";
// The longest escape is a backslash, two hex digits and the space that ends it.
constexpr std::size_t kLongestEscape = 4;
// A face is at most 32 bytes long, so a font-family piece has a bound well below the buffer.
constexpr std::size_t kLongestFace = 32;

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

bool needsEscape(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == '\'' || byte == '\\' || byte == '<';
}

// A CSS escape ends with a space so that a hex digit after it is not taken into it.
char* putEscape(char* out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out++ = '\\';
  if (byte >= 0x10) *out++ = kHex[byte >> 4];
  *out++ = kHex[byte & 0x0F];
  *out++ = ' ';
  return out;
}

}  // namespace

char* CssWriter::reserve(std::size_t bytes) {
  if (bytes > kTextBufferSize - bufferedBytes_) flush();
  char* const at = buffer_.data() + bufferedBytes_;
  bufferedBytes_ += static_cast<std::uint32_t>(bytes);
  return at;
}

void CssWriter::append(std::string_view piece) {
  if (piece.size() > kTextBufferSize - bufferedBytes_) flush();
  while (!piece.empty()) {
    if (bufferedBytes_ == kTextBufferSize) flush();
    const std::size_t part = std::min<std::size_t>(piece.size(), kTextBufferSize - bufferedBytes_);
    std::memcpy(buffer_.data() + bufferedBytes_, piece.data(), part);
    bufferedBytes_ += static_cast<std::uint32_t>(part);
    piece.remove_prefix(part);
  }
}

void CssWriter::openRule(std::string_view selectorAndBrace) { append(selectorAndBrace); }

void CssWriter::declaration(PropertyId property, std::string_view value) {
  const std::string_view name = propertyNameOf(property);
  const std::size_t bytes = kDeclarationStart.size() + name.size() + kNameEnd.size() + value.size() + 1;
  if (bytes > kTextBufferSize) {  // not for any value the export makes; kept whole otherwise
    append(kDeclarationStart), append(name), append(kNameEnd), append(value), append(";");
    return;
  }
  char* out = put(put(put(put(reserve(bytes), kDeclarationStart), name), kNameEnd), value);
  *out = ';';
}

void CssWriter::fontFamily(std::string_view face) {
  face = face.substr(0, kLongestFace);
  char piece[kFamilyStart.size() + kLongestFace * kLongestEscape + kFamilyEnd.size()];
  char* out = put(piece, kFamilyStart);
  for (const char c : face) {
    const auto byte = static_cast<unsigned char>(c);
    if (needsEscape(byte))
      out = putEscape(out, byte);
    else
      *out++ = c;
  }
  out = put(out, kFamilyEnd);
  append(std::string_view(piece, static_cast<std::size_t>(out - piece)));
}

void CssWriter::closeRule() {
  put(reserve(kRuleEnd.size()), kRuleEnd);
  if (bufferedBytes_ >= kFlushThreshold) flush();
}

void CssWriter::flush() {
  if (bufferedBytes_ == 0) return;
  const std::uint32_t bytes = bufferedBytes_;
  // Emptied first: a failing delivery ends the export, and nothing is delivered twice.
  bufferedBytes_ = 0;
  output_.deliver(buffer_.data(), bytes);
}

}  // namespace cssfilter
