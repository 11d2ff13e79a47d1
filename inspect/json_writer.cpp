/*
 * Turns texts into escaped JSON literals through the JSON library, and integers into decimal
 * digits.
 */
#include "inspect/json_writer.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace inspect {

std::string Quoted(std::string_view text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string QuotedOrNull(const std::string& text) { return text.empty() ? "null" : Quoted(text); }

JsonWriter& JsonWriter::Int(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room.
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  return Raw(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
}

}  // namespace inspect
