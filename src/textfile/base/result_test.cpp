#include "textfile/base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace tintgrove {
namespace {

// A Result<bool> tested as a bool would answer "no failure" where its
// reader means its value: it has no such test.
static_assert(!std::is_constructible_v<bool, Result<bool>>);
static_assert(std::is_constructible_v<bool, Result<int>>);
static_assert(std::is_constructible_v<bool, Result<void>>);

TEST(ResultTest, AValueOrAFailureNeverBoth) {
  Result<int> value = 7;
  ASSERT_TRUE(value.ok());
  EXPECT_TRUE(value);
  EXPECT_EQ(*value, 7);
  *value = 8;
  EXPECT_EQ(value.value(), 8);

  const Result<int> failed = Failure{FileProblem::diskFull, Step::write, u"/g/a.inc"};
  ASSERT_FALSE(failed.ok());
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.failure().kind, FileProblem::diskFull);
  EXPECT_EQ(failed.failure().step, Step::write);
  EXPECT_EQ(failed.failure().file, u"/g/a.inc");

  // A value that is itself false is still a value.
  const Result<bool> no = false;
  EXPECT_TRUE(no.ok());
  EXPECT_FALSE(*no);
  const Result<bool> broken = Failure{FileProblem::ioError, Step::read, {}};
  EXPECT_FALSE(broken.ok());
}

// Results carry what owns a file or memory: moved, never copied.
TEST(ResultTest, MoveOnlyValuesAndMovedFailures) {
  Result<std::unique_ptr<int>> owned = std::make_unique<int>(5);
  Result<std::unique_ptr<int>> moved = std::move(owned);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(**moved, 5);
  std::unique_ptr<int> taken = std::move(*moved);
  EXPECT_EQ(*taken, 5);

  Result<std::unique_ptr<int>> failed = Failure{FileProblem::notFound, Step::open, u"x.json"};
  const Result<std::unique_ptr<int>> kept = std::move(failed);
  ASSERT_FALSE(kept.ok());
  EXPECT_EQ(kept.failure().kind, FileProblem::notFound);
  EXPECT_EQ(kept.failure().file, u"x.json");
}

TEST(ResultTest, SuccessWithoutAValue) {
  const Result<void> done;
  EXPECT_TRUE(done.ok());
  EXPECT_TRUE(done);
  Result<void> failed = Failure{FileProblem::notEnoughMemory, Step::keep, {}};
  EXPECT_FALSE(failed);
  const Result<void> moved = std::move(failed);
  ASSERT_FALSE(moved.ok());
  EXPECT_EQ(moved.failure().kind, FileProblem::notEnoughMemory);
  EXPECT_EQ(moved.failure().step, Step::keep);
  EXPECT_TRUE(moved.failure().file.empty());
  // A default failure says nothing it does not know.
  EXPECT_EQ(Failure{}.kind, FileProblem::other);
}

}  // namespace
}  // namespace tintgrove
