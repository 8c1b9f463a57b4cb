/*
 * Writes page changes straight to an open stream, one CSV line or one JSON object for each add().
 * The constructor picks the form and writes the opening, either the column header or "[", and
 * count_ then decides where JSON commas go. finish() has to be the last call: it closes the array
 * and is where a failed write comes to light.
 */
#include "sim/cli/changelist.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "sim/cli/summary.h"
#include "sim/cli/values.h"

namespace vestrano::sim {

namespace fs = std::filesystem;

namespace {

// Quotes are added only where a comma, a quote or a line break needs them, and inner quotes are
// doubled: a"b becomes "a""b".
std::string csvField(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string number(double d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", d);
  return buffer;
}

}  // namespace

ChangeList::ChangeList(const fs::path& file) : file_(file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Checked before the stream is opened, since opening truncates: a wrong name leaves an existing
  // file as it was.
  if (extension != ".csv" && extension != ".json")
    throw InputError("--changes " + excerpt(file.string()) + ": the name has to end in .csv or .json");
  json_ = extension == ".json";
  out_ = std::make_unique<std::ofstream>(file, std::ios::binary);
  if (!*out_) throw InputError("cannot write " + file.string());
  if (json_)
    *out_ << "[";
  else
    *out_ << "time,kind,row,name,reading,colour,picture,shown,text,number,procedure,description\n";
}

ChangeList::~ChangeList() = default;

void ChangeList::add(const PageChange& c) {
  ++count_;
  const char* kind = c.kind == PageChange::Kind::Row           ? "row"
                     : c.kind == PageChange::Kind::Accumulator ? "accumulator"
                                                               : "report";
  if (json_) {
    // ordered_json keeps the keys in the order set here. Bytes that are not UTF-8 become U+FFFD in
    // the dump instead of raising an exception.
    nlohmann::ordered_json j;
    j["time"] = formatLogTime(c.time);
    j["kind"] = kind;
    if (c.kind != PageChange::Kind::Report) {
      j["row"] = c.row;
      j["name"] = rowName(c.row);
      j["reading"] = c.reading;
    }
    if (c.kind == PageChange::Kind::Row) {
      j["colour"] =
          c.colour ? nlohmann::ordered_json(colourWord(*c.colour)) : nlohmann::ordered_json(nullptr);
      j["picture"] = c.picture.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(c.picture);
    } else if (c.kind == PageChange::Kind::Accumulator) {
      j["shown"] = c.shown;
      j["text"] = c.text;
    } else {
      j["number"] = c.number;
      j["procedure"] = c.procedure;
      j["description"] = c.description;
    }
    *out_ << (count_ == 1 ? "\n  " : ",\n  ")
          << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  // Each branch fills twelve columns, eleven commas in all, and leaves the unused ones empty: two
  // commas stand here, and a report adds seven for row to text before its own three fields.
  std::string line = formatLogTime(c.time) + ',' + kind + ',';
  if (c.kind == PageChange::Kind::Report) {
    line += ",,,,,,," + number(c.number) + ',' + csvField(c.procedure) + ',' + csvField(c.description);
  } else if (c.kind == PageChange::Kind::Row) {
    line += std::to_string(c.row) + ',' + rowName(c.row) + ',' + std::to_string(c.reading) + ',' +
            (c.colour ? colourWord(*c.colour) : "") + ',' + csvField(c.picture) + ",,,,,";
  } else {
    line += std::to_string(c.row) + ',' + rowName(c.row) + ',' + std::to_string(c.reading) + ",,," +
            (c.shown ? "true" : "false") + ',' + csvField(c.text) + ",,,";
  }
  *out_ << line << '\n';
}

void ChangeList::finish() {
  if (json_) *out_ << (count_ ? "\n]\n" : "]\n");
  out_->close();
  // close() flushes and stream errors stick, so this one test also catches a write that failed in
  // add().
  if (!*out_) throw InputError("cannot write " + file_.string());
}

}  // namespace vestrano::sim
