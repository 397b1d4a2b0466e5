/*
 * Pins down how failures are carried: a Status holds a kind, a message and a system error number,
 * and a Result holds either a value or such a Status. The tests build them directly and read each
 * part back, with no files involved.
 */
#include "platform/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

namespace qb {
namespace {

TEST(Status, OkByDefaultAndAnErrorKeepsWhatItWasGiven) {
  const Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.kind(), Status::Kind::kOk);
  EXPECT_EQ(ok.system_error(), 0);
  EXPECT_EQ(ok.message(), "");
  EXPECT_EQ(ok.SystemText(), "");

  const Status full(Status::Kind::kWriteFailed, "cannot write out.csv", ENOSPC);
  EXPECT_FALSE(full.ok());
  EXPECT_EQ(full.kind(), Status::Kind::kWriteFailed);
  EXPECT_EQ(full.system_error(), ENOSPC);
  EXPECT_EQ(full.message(), "cannot write out.csv");
  // SystemText is worked out from the error number, ENOSPC here, and is separate from the message
  // the caller gave.
  EXPECT_EQ(full.SystemText(), "No space left on device");

  EXPECT_EQ(Status::Usage("unknown option --x").kind(), Status::Kind::kUsage);
  EXPECT_EQ(Status::Problems().kind(), Status::Kind::kProblems);
  // Problems takes no text, so its message is empty although the status is an error; an empty
  // message does not mean ok.
  EXPECT_EQ(Status::Problems().message(), "");
  EXPECT_EQ(Status::Failed("no card file").kind(), Status::Kind::kFailed);
  EXPECT_EQ(Status::Failed("no card file").system_error(), 0);
}

// Another message keeps the kind and the error number; an ok status stays ok.
TEST(Status, WithMessageKeepsTheKindAndTheErrorNumber) {
  // The old text "x" is dropped, while kOpenFailed and ENOENT carry over, so a caller can reword
  // an error without losing its cause.
  const Status reworded = Status(Status::Kind::kOpenFailed, "x", ENOENT).WithMessage("cannot read the map m.txt");
  EXPECT_EQ(reworded.kind(), Status::Kind::kOpenFailed);
  EXPECT_EQ(reworded.system_error(), ENOENT);
  EXPECT_EQ(reworded.message(), "cannot read the map m.txt");
  EXPECT_TRUE(Status().WithMessage("anything").ok());
  EXPECT_EQ(Status().WithMessage("anything").message(), "");
}

TEST(Result, HoldsAValueOrTheErrorInItsPlace) {
  Result<std::string> value(std::string("cards"));
  ASSERT_TRUE(value.ok());
  EXPECT_TRUE(value.status().ok());
  EXPECT_EQ(*value, "cards");
  EXPECT_EQ(value->size(), 5u);
  // The arrow reaches the stored string itself, so the appended "!" shows up in value()
  // afterwards.
  value->append("!");
  EXPECT_EQ(value.value(), "cards!");

  const Result<std::string> error(Status(Status::Kind::kBadData, "line 3: bad quote"));
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(error.status().kind(), Status::Kind::kBadData);
  EXPECT_EQ(error.status().message(), "line 3: bad quote");

  // A value that can only move is moved out.
  Result<std::unique_ptr<int>> owned(std::make_unique<int>(7));
  // A unique_ptr cannot be copied, so value() is called on the moved Result, which lets the
  // pointer be handed over.
  std::unique_ptr<int> taken = std::move(owned).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);
}

}  // namespace
}  // namespace qb
