// A JSON writer: values, keys and the brackets around them in order, with
// the commas between them put by the writer, so that no key goes without its
// value or its place. It knows nothing of what a report says: the JSON
// report (json_report.cpp) decides the names and the values.
// Depends on the standard library alone (the JSON library's escaping is
// behind Quoted, in json_writer.cpp).

#ifndef RURAZA_INSPECT_JSON_WRITER_H_
#define RURAZA_INSPECT_JSON_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace inspect {

// `text` as a JSON string. Text that is not valid UTF-8 (a file name, say)
// is written with U+FFFD in place of the bytes that are not, so the
// document is always valid.
std::string Quoted(std::string_view text);

// A text quoted, or null where it is empty.
std::string QuotedOrNull(const std::string& text);

// Keys are literals of documented names, which need no escaping; every text
// goes through Quoted. It appends to a string, which its user passes on to
// the output as the document grows (Take).
class JsonWriter {
 public:
  // A writer of a whole document.
  JsonWriter() = default;
  // A writer of the elements of an array opened elsewhere, after one
  // already written: each element comes with a comma before it.
  static JsonWriter Elements() {
    JsonWriter writer;
    writer.open.push_back(Open{']', false});
    return writer;
  }

  JsonWriter& BeginObject() {
    Value('{');
    open.push_back(Open{'}', true});
    return *this;
  }
  JsonWriter& BeginArray() {
    Value('[');
    open.push_back(Open{']', true});
    return *this;
  }
  JsonWriter& End() {
    text += open.back().close;
    open.pop_back();
    return *this;
  }
  // The key of the next value, in an object.
  JsonWriter& Key(std::string_view key) {
    Separate();
    text += '"';
    text += key;
    text += "\":";
    keyed = true;
    return *this;
  }
  JsonWriter& Null() { return Raw("null"); }
  JsonWriter& Bool(bool value) { return Raw(value ? "true" : "false"); }
  JsonWriter& Int(std::int64_t value);
  JsonWriter& String(std::string_view value) { return Raw(Quoted(value)); }
  // A text, or null where it is empty.
  JsonWriter& StringOrNull(const std::string& value) {
    return value.empty() ? Null() : String(value);
  }
  // The place of a value that its user writes to the output itself, after
  // what is taken here: the comma before it, none of the value.
  JsonWriter& ValueElsewhere() { return Raw(""); }
  // The next value or key starts a line of its own (after its comma).
  JsonWriter& Break() {
    breakLine = true;
    return *this;
  }
  // Values written by another writer of Elements(), for the open array,
  // without the first one's comma where they are its first.
  JsonWriter& Splice(std::string_view elements) {
    if (!elements.empty()) {
      const bool first = open.back().first;
      text.append(first ? elements.substr(1) : elements);
      open.back().first = false;
    }
    return *this;
  }

  // What is written and not yet taken.
  const std::string& Text() const { return text; }
  std::string Take() { return std::exchange(text, std::string()); }

  // Where the writer stands, to go back to when what follows is dropped.
  struct Mark {
    std::size_t size;
    bool first;
  };
  Mark Here() const { return Mark{text.size(), open.back().first}; }
  void Back(const Mark& mark) {
    text.resize(mark.size);
    open.back().first = mark.first;
  }

 private:
  struct Open {
    char close;
    bool first;  // nothing written in it yet
  };

  void Separate() {
    if (!open.empty()) {
      if (!open.back().first) {
        text += ',';
      }
      open.back().first = false;
    }
    if (breakLine) {
      text += '\n';
      breakLine = false;
    }
  }
  JsonWriter& Value(char bracket) {
    if (!std::exchange(keyed, false)) {
      Separate();
    }
    text += bracket;
    return *this;
  }
  JsonWriter& Raw(std::string_view value) {
    if (!std::exchange(keyed, false)) {
      Separate();
    }
    text.append(value);
    return *this;
  }

  std::string text;
  std::vector<Open> open;
  bool keyed = false;      // a key waits for its value
  bool breakLine = false;  // a line break before the next key or value
};

}  // namespace inspect

#endif  // RURAZA_INSPECT_JSON_WRITER_H_
