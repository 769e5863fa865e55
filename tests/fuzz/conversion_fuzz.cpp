// libFuzzer target: the whole conversion in-process, from a gradient file and
// a code table made of the input, up to the summary. The input is the
// table, a line "====", then the gradient; without that line it is all
// gradient and the shipped table is used. Checked: no crash or UB, a notice
// that agrees with the exit code, and an include file whose every line is
// well formed, with one entry per colour.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "gradient/json_stops.h"
#include "run/conversion.h"
#include "run/summary.h"
#include "test_support.h"
#include "textfile/line_file.h"
#include "textfile/base/text.h"

namespace {

using namespace tintgrove;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "conversion fuzz: %s\n", what);
    std::abort();
  }
}

// The run reads hex-bin.txt from the working directory: each input runs in a
// folder of our own, and the fuzzer's own folder is restored after it.
struct WorkFolder {
  WorkFolder() {
    // One fixed place and a name of one length whatever the pid and the
    // machine's TMPDIR: the paths the program shows are part of what the
    // fuzzer sees, and a smoke run must take the same course everywhere.
    char pid[16];
    std::snprintf(pid, sizeof pid, "%010ld", static_cast<long>(::getpid()));
    path = std::string("/tmp/tintgrove-fuzz-run-") + pid;
    ::mkdir(path.c_str(), 0700);
  }
  ~WorkFolder() {
    for (const char* name : {"/hex-bin.txt", "/gradient.json", "/gradient.inc"}) {
      std::remove((path + name).c_str());
    }
    ::rmdir(path.c_str());
  }
  std::string path;
};

const std::string& workFolder() {
  static const WorkFolder folder;
  return folder.path;
}

std::string digitsOf(std::int64_t value) { return std::to_string(value); }

// Two readings' stops as one text each: positions, colours and opacities.
std::string stopsText(const Stops& stops) {
  std::string text;
  stops.visit([&](const auto& kept) {
    for (const auto& p : kept.positions) {
      for (const auto unit : p.view()) text += std::to_string(unit) + ",";
      text += ";";
    }
    for (const auto& c : kept.colors) {
      for (const auto unit : c.view()) text += std::to_string(unit) + ",";
      text += ";";
    }
    for (const double o : kept.opacities) text += (o == o ? std::to_string(o) : "nan") + ";";
  });
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string folder = workFolder();
  static const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  check(home >= 0 && ::chdir(folder.c_str()) == 0, "cannot enter the work folder");
  struct GoHome {
    ~GoHome() { check(::fchdir(home) == 0, "cannot return to the start folder"); }
  } goHome;
  const auto split = input.find("\n====\n");
  test::writeBytes("hex-bin.txt",
                   split == std::string::npos ? test::standardTable() : input.substr(0, split));
  test::writeBytes("gradient.json", split == std::string::npos ? input : input.substr(split + 6));
  std::remove("gradient.inc");

  const std::string chosen = folder + "/gradient.json";
  {
    // The quick JSON reading finds what the general parser alone finds.
    const Text path(chosen.begin(), chosen.end());
    Stops quick;
    Stops general;
    const Result<json::Findings> a = json::read(path, quick, true);
    const Result<json::Findings> b = json::read(path, general, true, json::Reading::general);
    check(a.ok() == b.ok(), "json: both readings read the file");
    if (a && b) {
      check(a->notJson == b->notJson && a->unkept == b->unkept, "json: the same findings");
    }
    check(stopsText(quick) == stopsText(general), "json: the same stops");
  }
  const TableFile table = openTable({Text(folder.begin(), folder.end()), {}});
  const Conversion conversion = convertGradient(Text(chosen.begin(), chosen.end()), table);
  const Summary summary = summarize(conversion);

  const Text& notice = summary.text;
  check(notice.rfind(u"Tintgrove 0.2  orlavex 03.20.2026\r", 0) == 0, "banner");
  const std::string count = digitsOf(conversion.colorCount);
  const Text countLine = u"\r" + Text(count.begin(), count.end()) + u" colors in gradient\r";
  check(notice.find(countLine) != Text::npos, "colour count line");
  const bool cannot = notice.find(u"\rcannot ") != Text::npos;
  const bool created = notice.find(u"\rgradient.inc created \r") != Text::npos;
  check(summary.exitCode == (created ? 0 : 1), "exit code agrees with the notice");
  check(!(created && cannot), "no cannot line beside a created include");
  check(created == (conversion.colorCount > 0), "created exactly when colours were found");
  const bool oneMap = conversion.mapCount == 1;
  check((created && oneMap) == (notice.find(u"\rdeclared as _gradient\r") != Text::npos),
        "the mended name is told");
  check(oneMap == (notice.find(u" color maps declared\r") == Text::npos), "several maps are told");

  // The JSON reading is told when it found the stops, and why it found
  // none where the file is no JSON it could read.
  const bool readOtherwise = !conversion.readAs.empty();
  check((conversion.readAsJson || readOtherwise) == (notice.find(u"\rread as ") != Text::npos),
        "the JSON reading is told");
  check(!conversion.readAsJson || created, "stops read as JSON are written");
  check(!readOtherwise || created, "stops read otherwise are written");
  check(conversion.notJson.empty() || notice.find(u"\rno color stops found in gradient.json: " +
                                                  conversion.notJson + u"\r") != Text::npos,
        "the reason the file is no JSON is told");

  std::ifstream probe("gradient.inc", std::ios::binary);
  check(created == probe.good(), "include file exists when announced");
  if (!created) return 0;
  const std::string inc = test::readBytes("gradient.inc");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < inc.size()) {
    const auto end = inc.find("\r\n", start);
    check(end != std::string::npos, "every line ends with CR LF");
    lines.push_back(inc.substr(start, end - start));
    start = end + 2;
  }
  const auto colors = static_cast<std::size_t>(conversion.colorCount);
  // Each further map adds its empty line, declaration, head and end.
  const auto maps = static_cast<std::size_t>(conversion.mapCount);
  check(lines.size() == colors + 8 + 4 * (maps - 1), "one entry per colour");
  check(lines[0] == "//   converted to POV color_map from gradient.json", "line 1");
  static const std::regex kCount(R"(//   position counts: \d+)");
  check(std::regex_match(lines[1], kCount), "line 2");
  check(lines[2] == "//   orlavex 03.20.26", "line 3");
  check(lines[3] == "//  Using Huebrook for the .json file - Nice Gradient Editor ", "line 4");
  // "gradient" is a POV-Ray keyword: the declared name gets a "_" in front.
  check(lines[4].empty() && (!oneMap || lines[5] == "#declare _gradient = ") &&
            lines[6] == "   color_map {" && lines.back() == "   }",
        "fixed lines");
  // The position text is up to five characters of anything a line can hold
  // (plus its padding); the channels are numbers with three decimals.
  static const std::regex kEntry(
      R"(    \[[^\r\n\x00]{0,9}   rgb <-?\d\.\d{3}, -?\d\.\d{3}, -?\d\.\d{3}>\])");
  // Read as JSON, a position is a number's first five characters.
  static const std::regex kJsonEntry(R"(    \[[-0-9.]{5}   rgb <.*)");
  // Between several maps: "   }", "", "#declare NAME = ", "   color_map {".
  static const std::regex kDeclare(R"(#declare [A-Za-z_][A-Za-z0-9_]* = )");
  for (std::size_t i = 7; i < lines.size() - 1; ++i) {
    if (!oneMap && lines[i] == "   }") {
      check(i + 4 < lines.size() && lines[i + 1].empty() &&
                std::regex_match(lines[i + 2], kDeclare) && lines[i + 3] == "   color_map {",
            "maps apart");
      i += 3;
      continue;
    }
    check(std::regex_match(lines[i], kEntry), "entry line well formed");
    check(!(conversion.readAsJson || readOtherwise) || std::regex_match(lines[i], kJsonEntry),
          "a JSON position is a number");
  }

  // In the opacity mode every line is the default's, the keyword changed and
  // a transmit from 0 to 1 added before the closing bracket.
  std::remove("gradient.inc");
  const Conversion modes =
      convertGradient(Text(chosen.begin(), chosen.end()), table, {.opacity = true});
  check(modes.written.ok(), "the modes write what the default wrote");
  const std::string modesInc = test::readBytes("gradient.inc");
  std::size_t at = 0;
  static const std::regex kTransmit(R"(, (0\.\d{3}|1\.000)>\]$)");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto end = modesInc.find("\r\n", at);
    check(end != std::string::npos, "modes: every line ends with CR LF");
    std::string line = modesInc.substr(at, end - at);
    at = end + 2;
    if (i >= 7 && i + 1 < lines.size() && lines[i].rfind("    [", 0) == 0) {
      std::smatch transmit;
      check(std::regex_search(line, transmit, kTransmit), "modes: a transmit ends the entry");
      line = line.substr(0, static_cast<std::size_t>(transmit.position(0))) + ">]";
      const auto keyword = line.find("   rgbt <");
      check(keyword != std::string::npos, "modes: rgbt entry");
      line.replace(keyword, 9, "   rgb <");
    }
    check(line == lines[i], "modes: the default line but for keyword and transmit");
  }
  check(at == modesInc.size(), "modes: no more lines than the default");

  // The srgb mode: the default's header and footer around entries of linear
  // light and transmit, six decimals each; fitted, no more than POV-Ray takes.
  std::remove("gradient.inc");
  const Conversion srgb =
      convertGradient(Text(chosen.begin(), chosen.end()), table, {.srgb = true, .opacity = true});
  check(srgb.written.ok(), "srgb: written where the default was");
  const std::string srgbInc = test::readBytes("gradient.inc");
  static const std::regex kLinearEntry(
      R"(    \[[^\r\n\x00]{0,20}   rgbt <([01]\.\d{6}, ){3}[01]\.\d{6}>\])");
  std::vector<std::string> srgbLines;
  for (std::size_t from = 0; from < srgbInc.size();) {
    const auto end = srgbInc.find("\r\n", from);
    check(end != std::string::npos, "srgb: every line ends with CR LF");
    srgbLines.push_back(srgbInc.substr(from, end - from));
    from = end + 2;
  }
  check(srgbLines.size() >= 9, "srgb: header, entries, footer");
  for (std::size_t i = 0; i < srgbLines.size(); ++i) {
    if (i < 7) {
      check(srgbLines[i] == lines[i], "srgb: the default's header");
    } else if (i + 1 == srgbLines.size()) {
      check(srgbLines[i] == lines.back(), "srgb: the default's footer");
    } else if (srgbLines[i].rfind("    [", 0) == 0) {
      check(std::regex_match(srgbLines[i], kLinearEntry), "srgb: entry of linear light");
    } else {
      // Between the maps of a file of several gradients.
      const std::string& line = srgbLines[i];
      check(
          conversion.mapCount > 1 && (line.empty() || line == "   }" || line == "   color_map {" ||
                                      line.rfind("#declare ", 0) == 0),
          "srgb: only entries, or the lines between maps");
    }
  }
  const auto srgbEntries = static_cast<std::int64_t>(srgbLines.size()) - 8;
  check(srgb.mapCount > 1 ||
            (srgb.written->fitted ? srgbEntries == srgb.written->entries && srgbEntries <= 256
                                  : srgbEntries == srgb.colorCount),
        "srgb: fitted within the limit, or every stop");
  return 0;
}
