// JSON for host style documents, through nlohmann-json. Numbers are the fields' values as
// stored; texts are used where they map back to the same bytes, and hexadecimal byte strings
// ("...Bytes") everywhere else.
#include "document_json.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>

#include "format/layout.h"
#include "unicode.h"

namespace cssfilter::tool {
namespace {

using Json = nlohmann::ordered_json;
using Header = layout::RecordHeader;
using Entry = layout::AttributeEntry;
using Cell = layout::TableCellBlock;

// ---- Dumping --------------------------------------------------------------------------------

std::string hexBytes(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    // The high half comes first and the digits are lower case, so the byte 0x0A is written "0a".
    // Fields::bytes reads the pairs back in the same order.
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0xF];
  }
  return text;
}

// An empty range counts as all zero. The padding checks rely on that when a text fills its field
// to the last byte and no padding is left.
bool allZero(const unsigned char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (data[i] != 0) return false;
  return true;
}

// A zero-padded field of `units` UTF-16 units as text, or nullopt when it is not plain
// text followed by zeros.
std::optional<std::string> paddedUtf16(ByteView bytes, std::size_t units) {
  std::size_t length = 0;
  while (length < units && *bytes.readAt<std::uint16_t>(2 * length) != 0) ++length;
  // The text ends at the first zero unit, and the rebuild pads with zeros from there on. A field
  // holding 41 00 00 00 42 00 would lose its last unit as text, so it is declined here and the
  // caller writes it as hexadecimal.
  if (!allZero(bytes.data() + 2 * length, 2 * (units - length))) return std::nullopt;
  return unicode::exactUtf8FromUtf16(bytes, length);
}

// A zero-padded 8-bit field as text, each byte the character of the same number.
std::optional<std::string> paddedBytes(ByteView bytes) {
  std::size_t length = 0;
  while (length < bytes.size() && bytes.data()[length] != 0) ++length;
  if (!allZero(bytes.data() + length, bytes.size() - length)) return std::nullopt;
  std::string text;
  // The byte 0xE9 becomes U+00E9, which takes two bytes in UTF-8. fixedField goes back by taking
  // the low byte of each UTF-16 unit.
  for (std::size_t i = 0; i < length; ++i) unicode::appendUtf8(text, bytes.data()[i]);
  return text;
}

// Colour fields hold 0x00BBGGRR; a colour is written "#RRGGBB", as the listing shows it.
bool isColourField(std::string_view name) {
  constexpr std::string_view kColour = "Colour";
  // The comparison is case-sensitive and the name must be longer than the suffix, so "textColour"
  // is a colour field while "Colour" alone and "colour" are not. Both directions use this test, so
  // a field written as "#RRGGBB" is also accepted in that form.
  return name.size() > kColour.size() && name.substr(name.size() - kColour.size()) == kColour;
}

// A header field's value: a number, or "#RRGGBB" for a colour (a colour field's special
// values above 0xFFFFFF, such as "not set", stay numbers).
template <typename T>
Json fieldJson(std::string_view name, T value) {
  if (!isColourField(name) || value < 0 || static_cast<std::uint64_t>(value) > 0xFFFFFF) return value;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "#";
  // Red sits in the lowest byte, so the shifts run upwards: 0x00332211 gives 11, then 22, then 33,
  // which makes "#112233".
  for (int shift : {0, 8, 16}) {
    const auto part = (static_cast<std::uint32_t>(value) >> shift) & 0xFF;
    text += kDigits[part >> 4];
    text += kDigits[part & 0xF];
  }
  return text;
}

// The value of a hexadecimal digit, or -1.
int hexDigit(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

// The number of a colour written "#RRGGBB", or nullopt.
std::optional<std::uint32_t> colourOf(const std::string& text) {
  // The short form "#abc" is refused too, since exactly six digits must follow the sign.
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0) return std::nullopt;
    rgb = rgb << 4 | static_cast<std::uint32_t>(digit);
  }
  // The digits were gathered as 0xRRGGBB, so the outer bytes change places: 0x112233 becomes 0x11
  // | 0x2200 | 0x330000 = 0x332211. This undoes what fieldJson does.
  return (rgb >> 16) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// Null stands for a gap of zeros and tells the caller to leave it out of the JSON. Nothing is lost
// by that, because the rebuild starts from blocks filled with zeros.
Json unusedBytes(ByteView view, std::size_t offset, std::size_t length) {
  if (allZero(view.data() + offset, length)) return nullptr;
  return Json{{"offset", offset}, {"bytes", hexBytes(view.data() + offset, length)}};
}

// The caller has checked that `size` covers the head and that the whole entry lies inside the
// record, which is why the reads are dereferenced without a test. The size alone selects the
// payload's form: a number, a cell object or hexadecimal. An entry that is just a head gets no
// payload member.
Json entryJson(ByteView record, std::size_t offset, std::uint32_t size) {
  Json entry;
  entry["size"] = size;
  entry["kind"] = *record.read<Entry::Kind>(offset);
  entry["code"] = *record.read<Entry::Code>(offset);
  entry["valueType"] = *record.read<Entry::ValueType>(offset);
  entry["reserved"] = *record.read<Entry::Reserved>(offset);
  const std::size_t payload = offset + Entry::headSize;
  if (size == Entry::kNumericSize) {
    entry["value"] = *record.read<Entry::Value>(offset);
  } else if (size == Entry::kTableDisplaySize) {
    Json cell;
// The field list is expanded with this macro, and the JSON key is the list's own `name` argument.
// entryBytes expands the same list when building, so a field added there is both written and read
// under one name.
#define HOST_CELL_FIELD(Name, name, type, at) \
  cell[#name] = fieldJson(#name, *record.read<Cell::Name>(payload));
#include "format/host_format.def"
    Json unused = Json::array();
#define HOST_CELL_GAP(at, length) \
  if (Json gap = unusedBytes(record, payload + (at), length); !gap.is_null()) unused.push_back(gap);
#include "format/host_format.def"
    if (!unused.empty()) cell["unusedBytes"] = unused;
    entry["cell"] = cell;
  } else if (size > Entry::headSize) {
    entry["payloadBytes"] = hexBytes(record.data() + payload, size - Entry::headSize);
  }
  return entry;
}

Json recordJson(ByteView record) {
  Json json;
  const std::uint16_t nameLength = *record.read<Header::NameLength>();
  const auto nameBytes = record.slice(Header::nameOffset, nameLength);
  std::optional<std::string> name;
  // Text is used when the stored length is even and its last unit is a zero. The name "Ab" takes 6
  // bytes, 41 00 62 00 00 00, and 6 / 2 - 1 = 2 units are converted. Any other name goes out as
  // bytes, because recordBytes adds exactly one zero unit to a text.
  if (nameBytes && nameLength >= 2 && nameLength % 2 == 0 &&
      *nameBytes->readAt<std::uint16_t>(nameLength - 2u) == 0)
    name = unicode::exactUtf8FromUtf16(*nameBytes, nameLength / 2u - 1u);
  if (name)
    json["styleName"] = *name;
  else
    json["styleNameBytes"] = nameBytes ? hexBytes(nameBytes->data(), nameBytes->size()) : std::string();

#define HOST_RECORD_FIELD(Name, name, type, at) json[#name] = fieldJson(#name, *record.read<Header::Name>());
#include "format/host_format.def"

  const ByteView face = *record.slice(Header::FaceName::offset, Header::FaceName::length);
  // Text and bytes go under different keys, and one of the two is written. The bytes form is
  // needed when something other than zeros follows the first zero, since the text form would drop
  // it.
  if (auto text = paddedBytes(face))
    json["faceName"] = *text;
  else
    json["faceNameBytes"] = hexBytes(face.data(), face.size());
  const ByteView wide = *record.slice(Header::FaceNameWide::offset, Header::FaceNameWide::length);
  if (auto text = paddedUtf16(wide, Header::FaceNameWide::length / 2))
    json["faceNameWide"] = *text;
  else
    json["faceNameWideBytes"] = hexBytes(wide.data(), wide.size());

  Json unused = Json::array();
#define HOST_RECORD_GAP(at, length) \
  if (Json gap = unusedBytes(record, at, length); !gap.is_null()) unused.push_back(gap);
#include "format/host_format.def"
  // The member appears only if some gap held a byte other than zero, which keeps the JSON of an
  // ordinary record free of it.
  if (!unused.empty()) json["unusedBytes"] = unused;

  // Entries as far as they tile the record; anything after them as bytes.
  Json entries = Json::array();
  // The entries start directly behind the name, whose stored length includes its terminator. No
  // alignment is applied here or between entries.
  std::size_t offset = Header::nameOffset + nameLength;
  while (offset < record.size()) {
    const auto size = record.read<Entry::Size>(offset);
    // Three things end the list: too few bytes left for a size, a size below the head's, or an
    // entry that runs past the record. The second also stops a size of 0, with which the offset
    // would stand still and the loop would not end.
    if (!size || *size < Entry::headSize || !record.contains(offset, *size)) break;
    entries.push_back(entryJson(record, offset, *size));
    offset += *size;
  }
  json["entries"] = entries;
  if (offset < record.size())
    json["trailingBytes"] = hexBytes(record.data() + offset, record.size() - offset);
  return json;
}

// ---- Building -------------------------------------------------------------------------------

// A failure while building: the message names the record and the field.
struct BuildError {
  std::string message;
};

// Throwing leaves all the nested builders at once, and documentFromJson turns the message into its
// error text. As the function does not return, code after a failed check can rely on the checked
// condition. An empty `where` stands for the top level and adds no prefix.
[[noreturn]] void refuse(const std::string& where, const std::string& what) {
  throw BuildError{where.empty() ? what : where + ": " + what};
}

// Reads the members of one JSON object and reports any it did not ask for.
class Fields {
 public:
  // The object is kept by reference, so the JSON it belongs to must outlive this reader. Anything
  // but an object is refused here, before a member is looked up.
  Fields(const Json& object, std::string where) : object_(object), where_(std::move(where)) {
    if (!object_.is_object()) refuse(where_, "expected an object");
  }

  const std::string& where() const { return where_; }
  bool has(const std::string& name) {
    // The name is recorded even if the member is absent, which is how an optional field becomes
    // permitted. It also makes alternatives exclusive: when "styleNameBytes" is found, "styleName"
    // is not asked about, and a record giving both fails in checkNoOthers.
    known_.insert(name);
    return object_.contains(name);
  }
  // The reference points into the JSON object and is not a copy. A missing member ends the build,
  // so this is for required fields; optional ones go through has first.
  const Json& get(const std::string& name) {
    if (!has(name)) refuse(where_, "missing field '" + name + "'");
    return object_.at(name);
  }

  template <typename T>
  T integer(const std::string& name, const Json& value) const {
    // A colour may also be given as a plain number, which falls through to the checks below. That
    // is how the special values above 0xFFFFFF come back, as fieldJson leaves them numbers.
    if (value.is_string() && isColourField(name)) {
      const std::optional<std::uint32_t> colour = colourOf(value.get<std::string>());
      if (!colour) refuse(where_, name + ": expected \"#RRGGBB\" or a number, got " + value.dump());
      return static_cast<T>(*colour);
    }
    // The library keeps 1.0 as a floating-point number, so it is refused just like the string "1".
    if (!value.is_number_integer()) refuse(where_, name + ": expected an integer, got " + value.dump());
    const bool negative =
        value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 0;
    // The sign decides which limit is compared and in which 64-bit type, so neither comparison
    // mixes signed and unsigned values. For a 16-bit unsigned field, -1 fails against the minimum
    // 0 and 70000 fails against the maximum 65535.
    if (negative ? (value.get<std::int64_t>() < static_cast<std::int64_t>(std::numeric_limits<T>::min()))
                 : (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
      refuse(where_, name + ": " + value.dump() + " is out of range (" +
                         std::to_string(static_cast<std::int64_t>(std::numeric_limits<T>::min())) + " to " +
                         std::to_string(static_cast<std::uint64_t>(std::numeric_limits<T>::max())) + ")");
    return negative ? static_cast<T>(value.get<std::int64_t>()) : static_cast<T>(value.get<std::uint64_t>());
  }
  template <typename T>
  std::optional<T> optionalInteger(const std::string& name) {
    // Nothing is returned for an absent member alone. A member that is present but null or of
    // another type is refused by integer, so a mistyped value does not silently turn into the
    // default.
    if (!has(name)) return std::nullopt;
    return integer<T>(name, object_.at(name));
  }
  template <typename T>
  T requiredInteger(const std::string& name) {
    return integer<T>(name, get(name));
  }
  std::string text(const std::string& name) {
    const Json& value = get(name);
    if (!value.is_string()) refuse(where_, name + ": expected a string, got " + value.dump());
    return value.get<std::string>();
  }
  Bytes bytes(const std::string& name) {
    const std::string digits = text(name);
    // The loop below takes two digits at a time, so an odd count has to be refused first;
    // otherwise the last pair would reach past the text.
    if (digits.size() % 2 != 0) refuse(where_, name + ": an odd number of hexadecimal digits");
    Bytes out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      int value = 0;
      for (std::size_t k = i; k < i + 2; ++k) {
        const int digit = hexDigit(digits[k]);
        if (digit < 0)
          refuse(where_, name + ": '" + std::string(1, digits[k]) + "' is not a hexadecimal digit");
        value = value * 16 + digit;
      }
      out.push_back(static_cast<unsigned char>(value));
    }
    return out;
  }

  // Fails on a member that no get/has asked about.
  void checkNoOthers() const {
    // This has to come after the last has or get on the object, because a member not yet asked
    // about counts as unknown. It catches misspelt optional fields, which would otherwise be
    // ignored and replaced by their defaults.
    for (const auto& item : object_.items())
      if (known_.count(item.key()) == 0) refuse(where_, "unknown field '" + item.key() + "'");
  }

 private:
  const Json& object_;
  std::string where_;
  // Names asked about so far, whether or not the object has them.
  std::set<std::string> known_;
};

// UTF-8 text as UTF-16 little-endian (nlohmann-json has checked that it is well-formed).
Bytes utf16Of(const std::string& text) {
  std::optional<Bytes> units = unicode::utf16FromUtf8(text);
  if (!units) refuse("", "a text that is not UTF-8");
  return std::move(*units);
}

// A text or byte field of fixed width, zero-padded.
void fixedField(Fields& fields, const std::string& name, bool wide, std::size_t length, Bytes& header,
                std::size_t offset) {
  Bytes bytes;
  // The bytes form is tried first, and giving both forms is refused later as an unknown field.
  // With neither, `bytes` stays empty and the field keeps the zeros it has in the header.
  if (fields.has(name + "Bytes")) {
    bytes = fields.bytes(name + "Bytes");
  } else if (fields.has(name)) {
    const std::string text = fields.text(name);
    if (wide) {
      bytes = utf16Of(text);
    } else {
      const Bytes units = utf16Of(text);
      for (std::size_t i = 0; i < units.size(); i += 2) {
        // Each unit is stored low byte first, so U+00E9 arrives as E9 00 and its low byte is kept.
        // U+20AC arrives as AC 20, and its high byte shows that it does not fit. A zero character
        // is refused because paddedBytes takes the first zero as the end of the text.
        if (units[i + 1] != 0 || units[i] == 0)
          refuse(fields.where(), name + ": a character above U+00FF or a zero");
        bytes.push_back(units[i]);
      }
    }
  }
  // A text may fill the field completely, without a zero behind it; paddedUtf16 and paddedBytes
  // accept that as well.
  if (bytes.size() > length)
    refuse(fields.where(), name + ": " + std::to_string(bytes.size()) + " bytes, more than the " +
                               std::to_string(length) + " the field holds");
  std::copy(bytes.begin(), bytes.end(), header.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Copies the listed byte ranges into the gaps of a block that starts at `base` and is `size` bytes
// long. `isGap` decides which ranges may be touched, so this member cannot be used to overwrite a
// field that has its own name.
void unusedField(Fields& fields, std::size_t size, bool (*isGap)(std::size_t offset, std::size_t length),
                 unsigned char* base) {
  if (!fields.has("unusedBytes")) return;
  const Json& list = fields.get("unusedBytes");
  if (!list.is_array()) refuse(fields.where(), "unusedBytes: expected an array");
  for (const Json& item : list) {
    Fields gap(item, fields.where() + ": unusedBytes");
    const std::size_t offset = gap.requiredInteger<std::uint16_t>("offset");
    const Bytes bytes = gap.bytes("bytes");
    gap.checkNoOthers();
    // The order of the tests matters: once the offset is known not to exceed the size, `size -
    // offset` cannot wrap around, and isGap is asked only about ranges inside the block.
    if (offset > size || bytes.size() > size - offset || !isGap(offset, bytes.size()))
      refuse(fields.where(), "unusedBytes: offset " + std::to_string(offset) + " and " +
                                 std::to_string(bytes.size()) + " bytes are not an unused range");
    std::copy(bytes.begin(), bytes.end(), base + offset);
  }
}

bool isRecordGap(std::size_t offset, std::size_t length) {
  // The range must lie within a single gap. For a gap of 6 bytes at 10, offset 12 with 4 bytes
  // passes (2 <= 2) and with 5 bytes fails (2 <= 1). Comparing the lengths first keeps `gap.length
  // - length` from wrapping around.
  for (const layout::Span& gap : layout::kRecordHeaderGaps)
    if (offset >= gap.offset && length <= gap.length && offset - gap.offset <= gap.length - length)
      return true;
  return false;
}

bool isCellGap(std::size_t offset, std::size_t length) {
  // The range allowed in a cell is what lies between the end of VerticalAlign and the start of
  // Flags. Both bounds come from the layout, so they move along if those fields do.
  constexpr std::size_t begin = Cell::VerticalAlign::end, end = Cell::Flags::offset;
  return offset >= begin && offset <= end && length <= end - offset;
}

Bytes entryBytes(const Json& json, const std::string& where) {
  Fields fields(json, where);
  Bytes payload;
  // The payload's form follows from the member that is present, tried in the order value, cell,
  // payloadBytes. A second one is not asked about and is refused at the end as unknown. With none
  // of them the entry is a bare head.
  if (fields.has("value")) {
    payload.resize(4);
    storeLittleEndian<std::int32_t>(payload.data(), fields.requiredInteger<std::int32_t>("value"));
  } else if (fields.has("cell")) {
    Fields cell(fields.get("cell"), where + ": cell");
    payload.assign(Cell::size, 0);
    const MutableByteView view(payload.data(), payload.size());
// Each field of the list is required here, unlike a record's header fields, so a cell that leaves
// one out is refused and not filled with zero.
#define HOST_CELL_FIELD(Name, name, type, at) view.write<Cell::Name>(cell.requiredInteger<type>(#name));
#include "format/host_format.def"
    unusedField(cell, Cell::size, isCellGap, payload.data());
    cell.checkNoOthers();
  } else if (fields.has("payloadBytes")) {
    payload = fields.bytes("payloadBytes");
  }
  const std::size_t natural = Entry::headSize + payload.size();
  // The size follows from the payload, for example the head plus 4 for a number. A size in the
  // JSON is merely compared with it, because a differing one would make a reader look for the next
  // entry in the wrong place.
  const std::uint32_t size =
      fields.optionalInteger<std::uint32_t>("size").value_or(static_cast<std::uint32_t>(natural));
  if (size != natural)
    refuse(where,
           "size " + std::to_string(size) + ", but the entry holds " + std::to_string(natural) + " bytes");
  Bytes bytes(Entry::headSize, 0);
  const MutableByteView head(bytes.data(), bytes.size());
  head.write<Entry::Size>(size);
  // Kind and code have no default and must be given, while the value type and the reserved field
  // may be left out and become 0.
  head.write<Entry::Kind>(fields.requiredInteger<std::uint32_t>("kind"));
  head.write<Entry::Code>(fields.requiredInteger<std::uint32_t>("code"));
  head.write<Entry::ValueType>(fields.optionalInteger<std::uint32_t>("valueType").value_or(0));
  head.write<Entry::Reserved>(fields.optionalInteger<std::uint32_t>("reserved").value_or(0));
  fields.checkNoOthers();
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// Builds one record in the order recordJson takes it apart: header, name, entries, trailing bytes.
// The sizes in the header are settled once the parts they count are known. `number` starts at 1
// and appears in the messages.
Bytes recordBytes(const Json& json, std::size_t number) {
  std::string where = "record " + std::to_string(number);
  // The name is looked at directly, since the message prefix is needed before the reader exists.
  // The type tests come first because at this point the value may still be anything, and a faulty
  // one is to be reported by Fields.
  if (json.is_object() && json.contains("styleName") && json["styleName"].is_string())
    where += " (\"" + json["styleName"].get<std::string>() + "\")";
  Fields fields(json, where);
  Bytes name;
  if (fields.has("styleNameBytes")) {
    name = fields.bytes("styleNameBytes");
  } else {
    name = utf16Of(fields.text("styleName"));
    // The terminator counts towards nameLength, so "Ab" takes 6 bytes. Names given as bytes are
    // used as they stand, with nothing added.
    name.insert(name.end(), {0, 0});
  }

  Bytes header(Header::size, 0);
  const MutableByteView view(header.data(), header.size());
  // Colours default to "not set", every other field to 0, as the import starts a record.
  view.write<Header::TextColour>(layout::kTextColourNotSet);
  view.write<Header::BackColour>(layout::kBackColourNotSet);
// This runs after the colour defaults are in place, so a value from the JSON replaces a default
// and a field left out keeps it.
#define HOST_RECORD_FIELD(Name, name, type, at) \
  if (auto value = fields.optionalInteger<type>(#name)) view.write<Header::Name>(*value);
#include "format/host_format.def"
  fixedField(fields, "faceName", false, Header::FaceName::length, header, Header::FaceName::offset);
  fixedField(fields, "faceNameWide", true, Header::FaceNameWide::length, header,
             Header::FaceNameWide::offset);
  unusedField(fields, Header::size, isRecordGap, header.data());

  const std::size_t nameLength = name.size();
  // An absent nameLength is filled in; a given one has to agree with the name, because the entries
  // are found by adding it to the header's size.
  if (!fields.has("nameLength")) view.write<Header::NameLength>(static_cast<std::uint16_t>(nameLength));
  if (*view.read<Header::NameLength>() != nameLength)
    refuse(fields.where(), "nameLength " + std::to_string(*view.read<Header::NameLength>()) +
                               ", but the name takes " + std::to_string(nameLength) + " bytes");
  if (nameLength > 0xFFFF) refuse(fields.where(), "styleName: too long for nameLength");

  Bytes record = header;
  record.insert(record.end(), name.begin(), name.end());
  if (fields.has("entries")) {
    const Json& entries = fields.get("entries");
    if (!entries.is_array()) refuse(fields.where(), "entries: expected an array");
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Bytes entry = entryBytes(entries[i], fields.where() + ": entry " + std::to_string(i + 1));
      record.insert(record.end(), entry.begin(), entry.end());
    }
  }
  if (fields.has("trailingBytes")) {
    const Bytes trailing = fields.bytes("trailingBytes");
    // These bytes are not interpreted. If they happen to form complete entries, recordJson will
    // list them as entries the next time the record is dumped.
    record.insert(record.end(), trailing.begin(), trailing.end());
  }
  fields.checkNoOthers();
  if (record.size() > 0xFFFFFFFFu) refuse(fields.where(), "the record is too large");
  // The record's size stands in its first four bytes. It can be filled in only now, as it includes
  // the name, the entries and the trailing bytes.
  if (!fields.has("recordSize"))
    storeLittleEndian<std::uint32_t>(record.data(), static_cast<std::uint32_t>(record.size()));
  const std::uint32_t recordSize = loadLittleEndian<std::uint32_t>(record.data());
  if (recordSize != record.size())
    refuse(fields.where(), "recordSize " + std::to_string(recordSize) + ", but the record holds " +
                               std::to_string(record.size()) + " bytes");
  return record;
}

// Both document forms use this. The records follow one another without padding, and the count is
// handed back separately because each form stores it in a header of its own.
Bytes recordsBytes(Fields& top, std::size_t& count) {
  Bytes records;
  const Json& list = top.get("records");
  if (!list.is_array()) refuse("", "records: expected an array");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Bytes record = recordBytes(list[i], i + 1);
    records.insert(records.end(), record.begin(), record.end());
  }
  count = list.size();
  return records;
}

template <typename T>
void expectField(Fields& top, const std::string& name, T actual) {
  // For values that are computed rather than chosen. Leaving one out is fine, and giving one is a
  // check on the rest of the JSON. Asking also makes the name known, so the output of
  // documentToJson, which contains these values, is accepted.
  if (auto value = top.optionalInteger<T>(name); value && *value != actual)
    refuse(top.where(),
           name + " " + std::to_string(*value) + ", but the document gives " + std::to_string(actual));
}

Bytes importFormBytes(Fields& top) {
  std::size_t count = 0;
  // The records are built first because the header holds their total size and their number.
  const Bytes records = recordsBytes(top, count);
  Bytes document(layout::ImportHeader::size, 0);
  const MutableByteView header(document.data(), document.size());
  // The block size counts the header as well as the records.
  const std::size_t blockSize = layout::ImportHeader::size + records.size();
  if (blockSize > 0xFFFFFFFFu) refuse("", "the document is too large");
  header.write<layout::ImportHeader::BlockSize>(static_cast<std::uint32_t>(blockSize));
  header.write<layout::ImportHeader::FirstRecordOffset>(layout::kFirstRecordOffset);
  // This is the one header value that the JSON may set freely here; the others are computed and
  // then compared by expectField.
  header.write<layout::ImportHeader::DocumentConstant>(
      top.optionalInteger<std::uint32_t>("documentConstant").value_or(layout::kDocumentConstant));
  header.write<layout::ImportHeader::RecordCount>(static_cast<std::uint32_t>(count));
  expectField<std::uint32_t>(top, "blockSize", static_cast<std::uint32_t>(blockSize));
  expectField<std::uint32_t>(top, "firstRecordOffset", layout::kFirstRecordOffset);
  expectField<std::uint32_t>(top, "recordCount", static_cast<std::uint32_t>(count));
  document.insert(document.end(), records.begin(), records.end());
  return document;
}

// Appends the parts in file order: header, gap, sections, fixed-size entries, style table with its
// records, trailing bytes. Offsets are taken from the document's length at the moment a part is
// added, so the blocks cannot be reordered without changing what the header says.
Bytes exportFormBytes(Fields& top) {
  using ExportHeader = layout::ExportHeader;
  Bytes document(ExportHeader::size, 0);
  MutableByteView header(document.data(), document.size());
  header.write<ExportHeader::Version>(top.requiredInteger<std::uint16_t>("version"));
  const auto sectionOffset = top.optionalInteger<std::uint32_t>("sectionOffset").value_or(ExportHeader::size);
  if (sectionOffset < ExportHeader::size) refuse("", "sectionOffset: below 14");
  // Without this limit, a large number in the JSON would make the resize below allocate up to 4
  // GiB.
  if (sectionOffset > (1u << 24)) refuse("", "sectionOffset: more than 16 MiB of header gap");
  header.write<ExportHeader::SectionOffset>(sectionOffset);
  // The resize may move the document's storage, which leaves `header` pointing at the old place.
  // The version and the section offset are therefore written before it, and the view is made anew
  // further down.
  document.resize(sectionOffset, 0);
  if (top.has("headerGapBytes")) {
    const Bytes gap = top.bytes("headerGapBytes");
    if (gap.size() != sectionOffset - ExportHeader::size)
      refuse("", "headerGapBytes: not the length from 14 to sectionOffset");
    std::copy(gap.begin(), gap.end(), document.begin() + ExportHeader::size);
  }
  const Json& sections = top.get("sections");
  if (!sections.is_array()) refuse("", "sections: expected an array");
  for (std::size_t i = 0; i < sections.size(); ++i) {
    Fields section(sections[i], "section " + std::to_string(i + 1));
    // A name given as bytes must already contain its final unit, whereas a text gets a zero unit
    // added. The checks below then treat both alike.
    const Bytes name = section.has("nameBytes") ? section.bytes("nameBytes") : [&] {
      Bytes units = utf16Of(section.text("name"));
      units.insert(units.end(), {0, 0});
      return units;
    }();
    if (name.size() < 2 || name.size() % 2 != 0 || name.size() / 2 - 1 > 0xFFFF)
      refuse(section.where(), "name: not a name of 16-bit units");
    // The low half of the tag is the name's length in units without the final one: "Ab" takes 6
    // bytes, and 6 / 2 - 1 = 2. The JSON may choose another high half, but the low half has to
    // match, since exportFormJson uses it to find where the name ends.
    const std::uint32_t tag = section.optionalInteger<std::uint32_t>("tag").value_or(
        (layout::NamedSection::kTagHigh << 16) | static_cast<std::uint32_t>(name.size() / 2 - 1));
    if ((tag & 0xFFFF) != name.size() / 2 - 1)
      refuse(section.where(), "tag: its low 16 bits are not the name's length");
    const Bytes data = section.has("dataBytes") ? section.bytes("dataBytes") : Bytes();
    section.checkNoOthers();
    Bytes bytes(4, 0);
    storeLittleEndian<std::uint32_t>(bytes.data(), tag);
    bytes.insert(bytes.end(), name.begin(), name.end());
    // Four bytes are added behind the name for the data's length, which is then stored in the last
    // four bytes. The length has no member of its own in the JSON, as it follows from the data.
    bytes.resize(bytes.size() + 4, 0);
    storeLittleEndian<std::uint32_t>(bytes.data() + bytes.size() - 4,
                                     static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    document.insert(document.end(), bytes.begin(), bytes.end());
  }
  // A given count is stored without being compared with the list. The dump needs this: for a
  // document with fixed-size entries it keeps the stored count but leaves the list of sections
  // empty.
  const auto sectionCount = top.optionalInteger<std::uint16_t>("sectionCount")
                                .value_or(static_cast<std::uint16_t>(sections.size()));
  // Appending the sections may have moved the storage, so the view is taken again before the next
  // header fields are written.
  header = MutableByteView(document.data(), document.size());
  header.write<ExportHeader::SectionCount>(sectionCount);
  if (top.has("fixedEntries")) {
    const Json& entries = top.get("fixedEntries");
    if (!entries.is_array()) refuse("", "fixedEntries: expected an array");
    // The entries begin where the document ends at this moment, so the offset has to be noted
    // before the first one is appended. The appends may also move the storage, after which
    // `header` must not be used.
    header.write<ExportHeader::EntryOffset>(static_cast<std::uint32_t>(document.size()));
    header.write<ExportHeader::EntryCount>(static_cast<std::uint16_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Fields entry(entries[i], "fixed-size entry " + std::to_string(i + 1));
      Bytes bytes = entry.bytes("bytes");
      const Bytes variable = entry.has("variableBytes") ? entry.bytes("variableBytes") : Bytes();
      entry.checkNoOthers();
      if (bytes.size() != layout::FixedEntry::size) refuse(entry.where(), "bytes: not 36 bytes");
      // The length inside the 36 bytes is overwritten with that of the variable part, so the two
      // agree whatever the JSON's bytes held there.
      storeLittleEndian<std::uint32_t>(bytes.data() + layout::FixedEntry::VariableLength::offset,
                                       static_cast<std::uint32_t>(variable.size()));
      document.insert(document.end(), bytes.begin(), bytes.end());
      document.insert(document.end(), variable.begin(), variable.end());
    }
  }
  expectField<std::uint32_t>(
      top, "entryOffset",
      loadLittleEndian<std::uint32_t>(document.data() + ExportHeader::EntryOffset::offset));
  expectField<std::uint16_t>(
      top, "entryCount", loadLittleEndian<std::uint16_t>(document.data() + ExportHeader::EntryCount::offset));

  using StyleTable = layout::StyleTable;
  Fields table(top.get("styleTable"), "styleTable");
  const std::uint16_t base = table.optionalInteger<std::uint16_t>("baseLength").value_or(40);
  const std::uint16_t extraA = table.optionalInteger<std::uint16_t>("extraLengthA").value_or(0);
  const std::uint16_t extraB = table.optionalInteger<std::uint16_t>("extraLengthB").value_or(0);
  const std::size_t headerLength = StyleTable::firstRecordBase + std::size_t{base} + extraA + extraB;
  // The table's own fields up to StyleCount are written below, so the header must be at least long
  // enough to hold them.
  if (headerLength < StyleTable::StyleCount::end)
    refuse("styleTable", "the three lengths place the first record inside the table header");
  Bytes tableHeader(headerLength, 0);
  // These bytes are just the starting contents. The three lengths, the table's length and the
  // style count are written over them afterwards, so the named members win, and so do their
  // defaults when a member is left out.
  if (table.has("headerBytes")) {
    const Bytes bytes = table.bytes("headerBytes");
    if (bytes.size() != headerLength) refuse("styleTable", "headerBytes: not the table header's length");
    tableHeader = bytes;
  }
  std::size_t count = 0;
  const Bytes records = recordsBytes(top, count);
  const MutableByteView tableView(tableHeader.data(), tableHeader.size());
  tableView.write<StyleTable::BaseLength>(base);
  tableView.write<StyleTable::ExtraLengthA>(extraA);
  tableView.write<StyleTable::ExtraLengthB>(extraB);
  const std::size_t tableLength = headerLength + records.size();
  if (tableLength > 0xFFFFFFFFu) refuse("styleTable", "too large");
  // A given table length or style count is stored as it stands and not checked against the
  // computed one, so a document whose own values differ can still be reproduced.
  tableView.write<StyleTable::TableLength>(
      table.optionalInteger<std::uint32_t>("tableLength").value_or(static_cast<std::uint32_t>(tableLength)));
  tableView.write<StyleTable::StyleCount>(
      table.optionalInteger<std::uint16_t>("styleCount").value_or(static_cast<std::uint16_t>(count)));
  table.checkNoOthers();
  document.insert(document.end(), tableHeader.begin(), tableHeader.end());
  document.insert(document.end(), records.begin(), records.end());
  if (top.has("trailingBytes")) {
    const Bytes trailing = top.bytes("trailingBytes");
    document.insert(document.end(), trailing.begin(), trailing.end());
  }
  return document;
}

// Relies on the walk having succeeded: its spans are taken as lying inside the document, and
// slices are dereferenced without a test. The member names are those exportFormBytes asks for, and
// a new one has to be added on both sides or the rebuild refuses it as unknown.
Json exportFormJson(ByteView document, const ExportWalk& walk) {
  Json json;
  json["form"] = "export";
#define CSSFILTER_EXPORT_HEADER(name) json[#name] = walk.name;
  CSSFILTER_EXPORT_HEADER(version)
  CSSFILTER_EXPORT_HEADER(sectionCount)
  CSSFILTER_EXPORT_HEADER(sectionOffset)
  CSSFILTER_EXPORT_HEADER(entryCount)
  CSSFILTER_EXPORT_HEADER(entryOffset)
#undef CSSFILTER_EXPORT_HEADER
  if (walk.sectionOffset > layout::ExportHeader::size &&
      !allZero(document.data() + layout::ExportHeader::size, walk.sectionOffset - layout::ExportHeader::size))
    json["headerGapBytes"] = hexBytes(document.data() + layout::ExportHeader::size,
                                      walk.sectionOffset - layout::ExportHeader::size);
  // With fixed-size entries the export does not walk the sections; they are described only
  // when they lie between the header and the entries.
  Json sections = Json::array();
  std::size_t at = walk.sectionOffset;
  for (std::uint16_t i = 0; i < walk.sectionCount && walk.entryCount == 0; ++i) {
    const SectionSpan& span = walk.sections[i];
    Json section;
    section["tag"] = span.tag;
    // The tag's low half does not count the final unit, so a tag ending in 2 stands for 3 units,
    // or 6 bytes. If the last unit is not zero, the name is written as bytes, since a text would
    // get a zero there on the way back.
    const std::size_t units = (span.tag & 0xFFFF) + 1;
    const ByteView name = *document.slice(span.offset + layout::NamedSection::nameOffset, 2 * units);
    const auto text = *name.readAt<std::uint16_t>(2 * units - 2) == 0
                          ? unicode::exactUtf8FromUtf16(name, units - 1)
                          : std::nullopt;
    if (text)
      section["name"] = *text;
    else
      section["nameBytes"] = hexBytes(name.data(), name.size());
    if (span.dataLength != 0)
      section["dataBytes"] = hexBytes(document.data() + span.dataOffset, span.dataLength);
    sections.push_back(section);
    at = span.dataOffset + span.dataLength;
  }
  json["sections"] = sections;
  if (walk.entryCount != 0) {
    Json entries = Json::array();
    for (const FixedEntrySpan& span : walk.entries) {
      // The inner braces are pairs of a key and a value, which the library turns into an object
      // with two members.
      entries.push_back({{"bytes", hexBytes(document.data() + span.offset, layout::FixedEntry::size)},
                         {"variableBytes", hexBytes(document.data() + span.offset + layout::FixedEntry::size,
                                                    span.variableLength)}});
    }
    json["fixedEntries"] = entries;
  }
  (void)at;
  Json table;
  table["tableLength"] = walk.tableLength;
  table["baseLength"] = walk.baseLength;
  table["extraLengthA"] = walk.extraLengthA;
  table["extraLengthB"] = walk.extraLengthB;
  table["styleCount"] = walk.styleCount;
  // Without styles the header is taken to end after the style count; otherwise it reaches to the
  // first record, wherever the stored lengths place that.
  const std::size_t headerLength =
      walk.noStyles ? layout::StyleTable::StyleCount::end : walk.firstRecordOffset - walk.tableOffset;
  if (document.contains(walk.tableOffset, headerLength))
    table["headerBytes"] = hexBytes(document.data() + walk.tableOffset, headerLength);
  json["styleTable"] = table;
  Json records = Json::array();
  for (const RecordSpan& span : walk.records)
    records.push_back(recordJson(*document.slice(span.offset, span.size)));
  json["records"] = records;
  // Whatever lies behind the last record, or behind the table header when there are no records, is
  // kept as trailing bytes so that the rebuilt document has the same length.
  const std::size_t end = walk.records.empty() ? walk.tableOffset + headerLength
                                               : walk.records.back().offset + walk.records.back().size;
  if (end < document.size()) json["trailingBytes"] = hexBytes(document.data() + end, document.size() - end);
  return json;
}

}  // namespace

// Walks the document, describes it, then builds it again from the finished text and compares. A
// layout the JSON cannot express thus ends in an error and not in a description that is slightly
// wrong.
bool documentToJson(ByteView document, Form form, std::string& json, std::string& error) {
  Json out;
  if (form == Form::Import) {
    const ImportWalk walk = walkImportDocument(document);
    if (!walk.error.empty()) {
      error = walk.error;
      return false;
    }
    out["form"] = "import";
    out["blockSize"] = walk.blockSize;
    out["firstRecordOffset"] = walk.firstRecordOffset;
    out["documentConstant"] = walk.documentConstant;
    out["recordCount"] = walk.recordCount;
    Json records = Json::array();
    for (const RecordSpan& span : walk.records)
      records.push_back(recordJson(*document.slice(span.offset, span.size)));
    out["records"] = records;
  } else if (form == Form::Export) {
    const ExportWalk walk = walkExportDocument(document);
    if (!walk.error.empty()) {
      error = walk.error;
      return false;
    }
    out = exportFormJson(document, walk);
  } else {
    error = "not a style document: " + describeOtherContent(document);
    return false;
  }
  json = out.dump(2) + "\n";
  // Only a description that gives the same bytes back is handed out.
  Bytes rebuilt;
  std::string rebuildError;
  // The text itself is parsed again, not the JSON object in memory, so the check covers the
  // writing and the reading of the text as well.
  if (!documentFromJson(json, rebuilt, rebuildError)) {
    error = "this document cannot be described in JSON: " + rebuildError;
    return false;
  }
  // The sizes are compared first because std::equal is given no end for the document and would
  // otherwise read past it.
  if (rebuilt.size() != document.size() || !std::equal(rebuilt.begin(), rebuilt.end(), document.data())) {
    // Finds the first byte that differs, for the message. If one side is merely the beginning of
    // the other, this is the length of the shorter one.
    std::size_t at = 0;
    while (at < rebuilt.size() && at < document.size() && rebuilt[at] == document.data()[at]) ++at;
    error =
        "this document cannot be described in JSON exactly (its layout differs from the one JSON describes "
        "at byte " +
        std::to_string(at) + ")";
    return false;
  }
  return true;
}

// Failures of three kinds end in `error` and false: text that is not JSON, a rule broken while
// building, and other exceptions of the library. Syntax errors are caught separately so that their
// message can say the text is not JSON at all.
bool documentFromJson(const std::string& text, Bytes& document, std::string& error) {
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::parse_error& e) {
    error = std::string("not JSON: ") + e.what();
    return false;
  }
  try {
    Fields top(json, "");
    const std::string form = top.text("form");
    if (form == "import") {
      document = importFormBytes(top);
    } else if (form == "export") {
      document = exportFormBytes(top);
    } else {
      refuse("", "form: '" + form + "' is neither \"import\" nor \"export\"");
    }
    // The top level is checked last, once the builder for the form has asked for its members. A
    // member that belongs to the other form is therefore reported as unknown.
    top.checkNoOthers();
  } catch (const BuildError& e) {
    error = e.message;
    return false;
  } catch (const Json::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace cssfilter::tool
