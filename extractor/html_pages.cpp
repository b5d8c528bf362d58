// The pages of tarnel --html.
#include "extractor/html_pages.h"

#include <string>

#include "platform/dos.h"

namespace Html {

namespace {

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool Write(const std::string& name, const std::string& text) {
  int handle = Dos::CreateFile(name.c_str());
  if (handle == 0) return false;
  long n = Dos::WriteFile(handle, text.data(), text.size());
  return Dos::CloseFile(handle) == 0 && n == static_cast<long>(text.size());
}

}  // namespace

std::string WritePages(std::string_view dir, std::span<const Interface::Module> modules) {
  std::string base(dir);
  if (!base.ends_with('/')) base += '/';
  std::string index =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta "
      "charset=\"utf-8\"><title>Modules</title></head><body><ul>\n";
  for (const Interface::Module& m : modules) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
        Escaped(m.name) + "</title></head><body><pre>" + Escaped(Interface::DocText(m)) +
        "</pre></body></html>\n";
    if (!Write(base + m.name + ".html", page))
      return "cannot write " + base + m.name + ".html";
    index +=
        "<li><a href=\"" + Escaped(m.name) + ".html\">" + Escaped(m.name) + "</a></li>\n";
  }
  index += "</ul></body></html>\n";
  if (!Write(base + "index.html", index)) return "cannot write " + base + "index.html";
  return {};
}

}  // namespace Html
