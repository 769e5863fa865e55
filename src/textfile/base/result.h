// What a step that can fail gives back: its value, or the one failure that
// stopped it, with what it was doing and the file it is about. The seam to
// the system, the line files and every stage of a conversion answer so; the
// summary turns a failure into its "cannot" line.
#pragma once

#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "textfile/base/file_problem.h"
#include "textfile/base/text.h"

namespace tintgrove {

// What was being done to the file when it failed: the summary's "cannot"
// line says it ("cannot open", "cannot read", "cannot read all of",
// "cannot write").
enum class Step : unsigned char {
  open,   // the file was not opened, or may not be used
  read,   // the system failed a read: what was read is not all of the file
  keep,   // memory ran out keeping what was read
  write,  // writing the new file, or putting it in place
};

struct Failure {
  FileProblem kind = FileProblem::other;
  Step step = Step::open;
  Text file = {};  // the file it is about, where the failing step knows it
};

template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  // Not for a Result<bool>, where a test of the result would read as one of
  // its value.
  explicit operator bool() const requires(!std::is_same_v<T, bool>) { return ok(); }

  // The value, once ok() has said there is one.
  T& operator*() { return *std::get_if<0>(&state_); }
  const T& operator*() const { return *std::get_if<0>(&state_); }
  T* operator->() { return std::get_if<0>(&state_); }
  const T* operator->() const { return std::get_if<0>(&state_); }
  // The value where the caller knows there is one: a failure here is the
  // caller's fault, and ends the program at once.
  T& value() & {
    if (!ok()) std::abort();
    return **this;
  }
  T&& value() && {
    if (!ok()) std::abort();
    return std::move(**this);
  }

  // The failure, once ok() has said there is one; asked of a value, the
  // program ends at once.
  const Failure& failure() const {
    if (ok()) std::abort();
    return *std::get_if<1>(&state_);
  }

 private:
  std::variant<T, Failure> state_;
};

// Success that gives no value, or the failure.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}
  // Whether a step with a value failed, without its value.
  template <class T>
  explicit Result(const Result<T>& other) {
    if (!other.ok()) failure_ = other.failure();
  }

  bool ok() const { return !failure_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const {
    if (ok()) std::abort();
    return *failure_;
  }

 private:
  std::optional<Failure> failure_;
};

}  // namespace tintgrove
