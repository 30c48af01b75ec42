#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

namespace kovit {

// Why something could not be done, in words a person can act on: what was being done and
// what the system said ("cannot write /records/A_R.json: No space left on device").
struct Error {
  QString text;
  // The system's own code for it where it gives one (a PostgreSQL server's SQLSTATE), or
  // the program's for the few cases a caller must tell apart; empty otherwise.
  QString code = {};
  bool operator==(const Error&) const = default;
};

// A value, or why there is none: the one shape every fallible call of the production side
// returns, so that no failure can be dropped on the way up unnoticed.
template <class T, class E = Error>
class Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Expected(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// Done, or why not.
template <class E>
class Expected<void, E> {
 public:
  Expected() = default;
  Expected(E error) : error_(std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

using Done = Expected<void>;

}  // namespace kovit
