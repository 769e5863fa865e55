#include "run/output_names.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tintgrove {
namespace {

TEST(OutputNamesTest, SplitAtTheLastSeparator) {
  struct Case {
    const char16_t* separators;
    const char16_t* chosen;
    const char16_t *folder, *file, *base, *include;
  };
  const Case cases[] = {
      {u"\\/", u"D:\\art\\sunset.json", u"D:\\art\\", u"sunset.json", u"sunset",
       u"D:\\art\\sunset.inc"},
      {u"\\/", u"D:/art/sunset.json", u"D:/art/", u"sunset.json", u"sunset", u"D:/art/sunset.inc"},
      {u"/", u"/home/a/b.c/sunset.json", u"/home/a/b.c/", u"sunset.json", u"sunset",
       u"/home/a/b.c/sunset.inc"},
      // Only "/" separates folders on POSIX: a backslash is part of the name.
      {u"/", u"/x/a\\b.json", u"/x/", u"a\\b.json", u"a\\b", u"/x/a\\b.inc"},
      {u"\\/", u"/x/a\\b.json", u"/x/a\\", u"b.json", u"b", u"/x/a\\b.inc"},
      {u"/", u"/x/colors.txt", u"/x/", u"colors.txt", u"colors", u"/x/colors.inc"},
      {u"/", u"/x/a.js", u"/x/", u"a.js", u"a", u"/x/a.inc"},
      {u"/", u"plain.json", u"", u"plain.json", u"plain", u"plain.inc"},
      {u"/", u"", u"", u"", u"", u".inc"},
  };
  for (const Case& c : cases) {
    const OutputNames names = outputNames(c.chosen, c.separators);
    EXPECT_EQ(names.folderPart, c.folder);
    EXPECT_EQ(names.filePart, c.file);
    EXPECT_EQ(names.baseName, c.base);
    EXPECT_EQ(names.includePath, c.include);
  }
}

// ".json" in any case goes; any other name loses its last extension, never
// more, so the include cannot take the name of an unrelated file. The same
// rule on every build: the table runs with both sets of separators.
TEST(OutputNamesTest, TheIncludeIsNamedAfterTheFile) {
  struct Case {
    const char16_t* file;
    const char16_t* base;
  };
  const Case cases[] = {
      {u"sunset.json", u"sunset"},
      {u"SUNSET.JSON", u"SUNSET"},
      {u"Sunset.Json", u"Sunset"},
      {u"sunset.jSoN", u"sunset"},
      {u"colors.txt", u"colors"},
      {u"sunset", u"sunset"},
      {u"a.js", u"a"},
      {u"a.json", u"a"},
      {u"sunset.json.bak", u"sunset.json"},
      {u"sunset.bak.json", u"sunset.bak"},
      {u"notes", u"notes"},
      {u"my.sun set.txt", u"my.sun set"},
      {u"a.", u"a"},
      {u"sun\u00e9.JSON", u"sun\u00e9"},
      // A leading dot starts a hidden name, not an extension; ".json" alone
      // still loses its five characters.
      {u".hidden", u".hidden"},
      {u".hidden.txt", u".hidden"},
      {u"..", u"."},
      {u".json", u""},
      {u".JSON", u""},
      {u"json", u"json"},
      {u"", u""},
  };
  for (const char16_t* separators : {u"/", u"\\/"}) {
    for (const Case& c : cases) {
      const OutputNames names = outputNames(Text(u"/d/") + c.file, separators);
      EXPECT_EQ(names.baseName, c.base) << test::shown(c.file);
      EXPECT_EQ(names.includePath, Text(u"/d/") + c.base + u".inc") << test::shown(c.file);
    }
  }
}

}  // namespace
}  // namespace tintgrove
