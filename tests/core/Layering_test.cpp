// Keeps the source tree layered. docs/ARCHITECTURE.md holds the one table of
// layers, lowest first; this test reads it from there, so the page and the
// rule cannot drift apart. Every `#include "folder/module.h"` under src/ must
// name a module of the same or a lower layer: there are no exceptions, and the
// page's table of them must stay empty. A module is always included by its
// folder and name, so that no include escapes the check (or the include-cycle
// measurement). The core library (the files the build lists as core) never
// includes a Qt header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TLayers {
  std::map<std::string, int> Rank;                          // layer name -> position
  std::set<std::pair<std::string, std::string>> Exceptions; // (file, included header)
};

std::vector<std::string> Cells(const std::string& Row) {
  std::vector<std::string> cells;
  std::stringstream in(Row);
  std::string cell;
  std::getline(in, cell, '|'); // text before the first bar
  while (std::getline(in, cell, '|')) cells.push_back(cell);
  return cells;
}

// The first `code` span of a table cell.
std::string Code(const std::string& Cell) {
  const auto a = Cell.find('`');
  if (a == std::string::npos) return {};
  const auto b = Cell.find('`', a + 1);
  return b == std::string::npos ? std::string() : Cell.substr(a + 1, b - a - 1);
}

// Reads the table rows between "<!-- Name: begin -->" and "<!-- Name: end -->".
std::vector<std::vector<std::string>> Table(const std::string& Page, const std::string& Name) {
  const std::string begin = "<!-- " + Name + ": begin -->", end = "<!-- " + Name + ": end -->";
  const auto a = Page.find(begin), b = Page.find(end);
  std::vector<std::vector<std::string>> rows;
  if (a == std::string::npos || b == std::string::npos) return rows;
  std::stringstream in(Page.substr(a + begin.size(), b - a - begin.size()));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.rfind("|", 0) != 0) continue;
    if (n++ < 2) continue; // header and its rule
    rows.push_back(Cells(line));
  }
  return rows;
}

TLayers ReadLayers() {
  std::ifstream page(std::string(LENTIVA_SOURCE_DIR) + "/docs/ARCHITECTURE.md");
  std::stringstream text;
  text << page.rdbuf();
  TLayers layers;
  int rank = 0;
  for (const auto& row : Table(text.str(), "layers"))
    if (!row.empty() && !Code(row[0]).empty()) layers.Rank[Code(row[0])] = rank++;
  for (const auto& row : Table(text.str(), "include exceptions"))
    if (row.size() >= 2) layers.Exceptions.insert({Code(row[0]), Code(row[1])});
  return layers;
}

std::set<std::string> CoreFiles() {
  std::set<std::string> files;
  std::ifstream list(LENTIVA_CORE_FILES_LIST);
  std::string file;
  const std::string src = fs::weakly_canonical(std::string(LENTIVA_SOURCE_DIR) + "/src").string();
  while (std::getline(list, file))
    if (!file.empty()) files.insert(fs::relative(fs::weakly_canonical(file), src).generic_string());
  return files;
}

// Each folder under src/ is one layer.
std::string LayerOf(const std::string& File) {
  return File.substr(0, File.find('/'));
}

struct TInclude {
  std::string File, Header;
  int Line;
  // Written otherwise than "folder/module.h" (no folder, "../", "./"), yet
  // naming a file under src/.
  bool Unnamed = false;
};

std::vector<TInclude> ProjectIncludes() {
  std::vector<TInclude> result;
  const fs::path src = fs::path(LENTIVA_SOURCE_DIR) / "src";
  const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
  const std::regex named(R"([a-z]+/[A-Za-z0-9_]+\.h)");
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string file = fs::relative(entry.path(), src).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
      ++n;
      std::smatch m;
      if (!std::regex_search(line, m, quoted)) continue;
      const std::string header = m[1];
      if (std::regex_match(header, named)) {
        result.push_back({file, header, n});
        continue;
      }
      // The compiler looks beside the including file first, then in src/.
      for (const fs::path& base : {entry.path().parent_path(), src}) {
        const fs::path target = (base / header).lexically_normal();
        if (!fs::exists(target)) continue;
        result.push_back({file, fs::relative(target, src).generic_string(), n, true});
        break;
      }
    }
  }
  return result;
}

TEST(Layering, TheArchitecturePageNamesEveryFolder) {
  const TLayers layers = ReadLayers();
  ASSERT_GE(layers.Rank.size(), 8u) << "docs/ARCHITECTURE.md lacks the layers table";
  for (const auto& entry : fs::directory_iterator(fs::path(LENTIVA_SOURCE_DIR) / "src")) {
    const std::string folder = entry.path().filename().string();
    EXPECT_TRUE(layers.Rank.count(folder))
        << "src/" << folder << " has no layer in docs/ARCHITECTURE.md";
  }
}

TEST(Layering, IncludesPointDownwards) {
  const TLayers layers = ReadLayers();
  for (const auto& e : layers.Exceptions)
    ADD_FAILURE() << "docs/ARCHITECTURE.md lists " << e.first << " including " << e.second
                  << " as an exception: there are none; go through a port or hook instead";
  for (const auto& inc : ProjectIncludes()) {
    if (inc.Unnamed) {
      ADD_FAILURE() << "src/" << inc.File << ":" << inc.Line << " includes " << inc.Header
                    << " without its folder: write #include \"" << inc.Header << "\"";
      continue;
    }
    const std::string from = LayerOf(inc.File);
    const std::string to = LayerOf(inc.Header);
    ASSERT_TRUE(layers.Rank.count(from)) << inc.File << ": unknown layer " << from;
    ASSERT_TRUE(layers.Rank.count(to)) << inc.Header << ": unknown layer " << to;
    if (layers.Rank.at(to) <= layers.Rank.at(from)) continue;
    ADD_FAILURE() << "src/" << inc.File << ":" << inc.Line << " (" << from << ") includes "
                  << inc.Header << " (" << to
                  << "), a higher layer: go through a port or hook (see docs/ARCHITECTURE.md)";
  }
}

TEST(Layering, CoreIsQtFree) {
  const std::regex qtInclude(R"(^\s*#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)[^>"]*[>"])");
  const auto core = CoreFiles();
  ASSERT_FALSE(core.empty()) << "missing " << LENTIVA_CORE_FILES_LIST;
  for (const auto& file : core) {
    std::ifstream src(fs::path(LENTIVA_SOURCE_DIR) / "src" / file);
    ASSERT_TRUE(src.good()) << file;
    std::string line;
    int n = 0;
    while (std::getline(src, line)) {
      ++n;
      EXPECT_FALSE(std::regex_search(line, qtInclude)) << file << ":" << n << ": " << line;
    }
  }
}

} // namespace
