// What RapidJSON's own reading of a JSON file costs, with nothing done for
// its values: the whole file read into memory first, then parsed in place
// (its fastest way, the file's bytes at hand) by a handler that takes every
// event and keeps nothing. bench/json_rows.sh runs it under callgrind beside
// tintgrove on the same file: the instructions the parser needs whatever
// the program around it does. A benchmark, never a test.
//   json_floor FILE
#include <cstdio>
#include <vector>

#include <rapidjson/reader.h>

namespace {

struct Nothing : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Nothing> {
  bool Default() { return true; }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: json_floor FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) return std::perror(argv[1]), 1;
  std::vector<char> bytes;
  char chunk[1 << 16];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  std::fclose(file);
  bytes.push_back('\0');
  rapidjson::InsituStringStream stream(bytes.data());
  rapidjson::Reader reader;
  Nothing handler;
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  const rapidjson::ParseResult parsed = reader.Parse<kFlags>(stream, handler);
  if (!parsed) {
    std::fprintf(stderr, "%s: not JSON at %zu\n", argv[1], parsed.Offset());
    return 1;
  }
  return 0;
}
