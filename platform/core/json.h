// JSON text for the reports the commands print: strings quoted and escaped as JSON wants.
#pragma once

#include <cstdio>
#include <string>

namespace zezivo {

// The string as a JSON string literal, quotes included; control characters as \uXXXX.
inline std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace zezivo
