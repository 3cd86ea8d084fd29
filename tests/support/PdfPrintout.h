#pragma once

#include <cstdio>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace piptub {

// A printout that a queue's driver made into a PDF, read with poppler's
// tools. The spooler's text filter embeds a font without a map from glyphs to
// characters, so the words that pdftotext reads are not the letters printed;
// they are the same for the same text on the same queue, so a printout is
// compared with the same lines printed there with lp.
class PdfPrintout {
 public:
  // The bytes of a queue's file device: the PDF starts at "%PDF", after the
  // driver's PJL header.
  explicit PdfPrintout(const std::string& deviceBytes) {
    const auto start = deviceBytes.find("%PDF");
    if (start == std::string::npos) throw std::runtime_error("no PDF in the printout");
    file_ = folder_.write("printout.pdf", deviceBytes.substr(start));
  }

  int pages() const {
    std::smatch match;
    const std::string info = tool("pdfinfo");
    return std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(match[1]) : -1;
  }
  // As pdfinfo gives it, e.g. "595 x 842 pts (A4)".
  std::string pageSize() const {
    std::smatch match;
    const std::string info = tool("pdfinfo");
    return std::regex_search(info, match, std::regex("Page size:\\s+([^\\n]*)")) ? match[1].str() : std::string();
  }
  std::string title() const {
    std::smatch match;
    const std::string info = tool("pdfinfo");
    return std::regex_search(info, match, std::regex("Title:\\s+([^\\n]*)")) ? match[1].str() : std::string();
  }
  // The words in reading order, page by page (a form feed ends each page).
  std::string words() const { return tool("pdftotext -raw", " -"); }
  // The box of every line that shows something, one line each: "xMin yMin
  // xMax yMax" in points from the page's top left.
  std::vector<std::string> lineBoxes() const {
    const std::string layout = tool("pdftotext -bbox-layout", " -");
    const std::regex line(R"re(<line xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)")re");
    std::vector<std::string> boxes;
    for (auto it = std::sregex_iterator(layout.begin(), layout.end(), line); it != std::sregex_iterator(); ++it)
      boxes.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str());
    return boxes;
  }

 private:
  std::string tool(const std::string& command, const std::string& after = {}) const {
    const std::string line = command + " '" + file_.string() + "'" + after + " 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    return output;
  }

  TempFolder folder_;
  std::filesystem::path file_;
};

}  // namespace piptub
