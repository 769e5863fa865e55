/*
 * Checks pastedPath against a table of pasted answers, all with the home "/home/ann". The table
 * covers quoting, blanks, tilde expansion and file URIs with their escapes. Two more checks try a
 * home of "/" and an empty home.
 */
#include "run/pasted_path.h"

#include <gtest/gtest.h>

namespace tintgrove {
namespace {

TEST(PastedPathTest, WhatPeoplePasteBecomesThePath) {
  struct Case {
    const char* answer;
    const char* path;
  };
  // Only a leading "~/" expands, so "~ann/..." and "/g/~/..." stay as typed. A URI of another host
  // comes back whole, its escapes undecoded.
  const Case cases[] = {
      {"/g/sunset.json", "/g/sunset.json"},
      {"sunset.json", "sunset.json"},
      {"'/g/my sunset.json'", "/g/my sunset.json"},
      {"\"/g/my sunset.json\"", "/g/my sunset.json"},
      {"  '/g/a.json'  ", "/g/a.json"},
      {"\t/g/a.json\t", "/g/a.json"},
      {"'/g/a.json\"", "'/g/a.json\""},  // quotes that do not pair stay
      {"\"", "\""},
      {"\"\"", ""},
      {"~/grads/a.json", "/home/ann/grads/a.json"},
      {"'~/grads/a.json'", "/home/ann/grads/a.json"},
      {"~ann/a.json", "~ann/a.json"},
      {"/g/~/a.json", "/g/~/a.json"},
      {"file:///g/my%20sunset.json", "/g/my sunset.json"},
      {"'file:///g/gr%C3%BCn.json'", "/g/gr\xC3\xBCn.json"},
      {"file://localhost/g/a.json", "/g/a.json"},
      {"file://elsewhere/g/a.json", "file://elsewhere/g/a.json"},
      {"file://elsewhere/g/my%20a.json", "file://elsewhere/g/my%20a.json"},
      // Escapes in either case, of any hex digit, up to the very end.
      {"file:///g/caf%c3%a9.json", "/g/caf\xC3\xA9.json"},
      {"file:///g/why%3F.json", "/g/why?.json"},
      {"file:///g/100%25", "/g/100%"},
      {"file:///g/100%.json", "/g/100%.json"},
      {"file:///g/a%2", "/g/a%2"},
      {"file:///g/a%zz.json", "/g/a%zz.json"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pastedPath(c.answer, "/home/ann"), c.path) << c.answer;
  }
  // The home "/" gains no second slash: "/a.json", not "//a.json".
  EXPECT_EQ(pastedPath("~/a.json", "/"), "/a.json");
  // With no home known, "~/" is left as typed.
  EXPECT_EQ(pastedPath("~/a.json", ""), "~/a.json");
}

}  // namespace
}  // namespace tintgrove
