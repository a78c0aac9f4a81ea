// Printing rules as CSS text.
#include "export/write_rules.h"

#include <string>

#include "css/vocabulary.h"

namespace cssfilter {
namespace {

// A CSS escape ends with a space so that a hex digit after it is not taken into it.
void appendEscape(std::string& text, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  text += '\\';
  if (byte >= 0x10) text += kHex[byte >> 4];
  text += kHex[byte & 0x0F];
  text += ' ';
}

// Face names come from the host document and go inside an apostrophe-quoted string: an
// apostrophe, a backslash or a line break there would end the string early and let the
// rest of the name be read as CSS, and "<" could close an HTML style element that embeds
// the text. Every other byte, those of non-ASCII characters included, is copied.
void appendQuotedFamily(std::string& text, std::string_view family) {
  text += '\'';
  for (const char c : family) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\'' || c == '\\' || c == '<')
      appendEscape(text, byte);
    else
      text += c;
  }
  text += '\'';
}

}  // namespace

void writeRules(const Stylesheet& stylesheet, TextSink& sink) {
  std::string piece;  // reused, so that a long export allocates once per size it reaches
  for (const auto& rule : stylesheet.rules()) {
    piece.clear();
    if (!rule->selectors().empty() && rule->selectors().front()) piece += rule->selectors().front()->text();
    piece += " {";
    sink.append(piece);

    for (const auto& declaration : rule->declarations()) {
      piece.assign("\r\n\t");
      piece += propertyNameOf(declaration->propertyId());
      piece += ": ";
      if (declaration->propertyId() == property::kFontFamily)
        appendQuotedFamily(piece, declaration->value());
      else
        piece += declaration->value();
      piece += ';';
      sink.append(piece);
    }

    sink.append("\r\n}\r\n");
    if (sink.bufferedBytes() >= kFlushThreshold) sink.flush();
  }
}

}  // namespace cssfilter
