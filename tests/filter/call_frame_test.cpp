// The frame of every conversion call: what it returns for each way a conversion object can
// end, which steps of the object run, and that the busy cursor is shown only while it runs.
#include "filter/call_frame.h"

#include <gtest/gtest.h>

#include <csignal>  // declares ::raise(int), as the Windows toolchain's headers do anyway
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/filter_failure.h"
#include "platform/user_interface.h"

// Conversion code reports failure unqualified, from inside the namespace, with one of the
// header's enumerators, in files that also see the C library's ::raise(int): the call must
// throw the code, never send a signal.
namespace cssfilter {
namespace {

struct UnqualifiedFailure {
  void run() { failWith(FILTER_OUTPUT_FAILED); }
  void release() noexcept {}
};

}  // namespace
}  // namespace cssfilter

namespace {

using cssfilter::platform::currentCursor;
using cssfilter::platform::CursorHandle;
using cssfilter::platform::loadWaitCursor;

enum class Ending {
  Succeeds,
  RaisesCode,             // run raises the case's code
  ThrowsBadAlloc,         // run throws std::bad_alloc
  ThrowsOther,            // run throws something else
  ConstructorThrows,      // the constructor throws something else
  ConstructorRaisesCode,  // the constructor raises the case's code
};

// What the frame did to one conversion object, in order, and the cursor at each step.
struct Journal {
  std::vector<std::string> steps;
  CursorHandle cursorInRun = nullptr;
  CursorHandle cursorInRelease = nullptr;
};

class TestConversion {
 public:
  TestConversion(Journal* journal, Ending ending, FilterError code)
      : journal_(journal), ending_(ending), code_(code) {
    journal_->steps.push_back("construct");
    if (ending_ == Ending::ConstructorThrows) throw std::runtime_error("constructor");
    if (ending_ == Ending::ConstructorRaisesCode) cssfilter::failWith(code_);
  }
  ~TestConversion() { journal_->steps.push_back("destroy"); }

  void run() {
    journal_->steps.push_back("run");
    journal_->cursorInRun = currentCursor();
    switch (ending_) {
      case Ending::RaisesCode:
        cssfilter::failWith(code_);
      case Ending::ThrowsBadAlloc:
        throw std::bad_alloc();
      case Ending::ThrowsOther:
        throw std::logic_error("run");
      default:
        break;
    }
  }
  void release() noexcept {
    journal_->steps.push_back("release");
    journal_->cursorInRelease = currentCursor();
  }

 private:
  Journal* journal_;
  Ending ending_;
  FilterError code_;
};

// A conversion object that cannot even be allocated.
class UnallocatableConversion : public TestConversion {
 public:
  using TestConversion::TestConversion;
  static void* operator new(std::size_t) { throw std::bad_alloc(); }
  static void operator delete(void*) noexcept {}
};

const std::vector<std::string> kAllSteps = {"construct", "run", "release", "destroy"};

struct FrameCase {
  const char* name;
  Ending ending;
  FilterError code;  // raised, where the ending raises one
  FilterError result;
  std::vector<std::string> steps;
};
const FrameCase kFrameCases[] = {
    {"success", Ending::Succeeds, 0, FILTER_OK, kAllSteps},
    {"code raised in run", Ending::RaisesCode, FILTER_OUTPUT_FAILED, FILTER_OUTPUT_FAILED, kAllSteps},
    {"another code raised in run", Ending::RaisesCode, FILTER_BAD_STYLE_NAME, FILTER_BAD_STYLE_NAME,
     kAllSteps},
    {"allocation failure in run", Ending::ThrowsBadAlloc, 0, FILTER_GENERAL_FAILURE, kAllSteps},
    {"other exception in run", Ending::ThrowsOther, 0, FILTER_GENERAL_FAILURE, kAllSteps},
    // A half-built object holds nothing: it is neither released nor destroyed.
    {"constructor throws", Ending::ConstructorThrows, 0, FILTER_GENERAL_FAILURE, {"construct"}},
    {"constructor raises a code",
     Ending::ConstructorRaisesCode,
     FILTER_BAD_INPUT,
     FILTER_BAD_INPUT,
     {"construct"}},
};

TEST(CallFrame, ResultAndStepsForEachEnding) {
  for (const FrameCase& c : kFrameCases) {
    SCOPED_TRACE(c.name);
    Journal journal;
    EXPECT_EQ((cssfilter::runConversion<TestConversion>(&journal, c.ending, c.code)), c.result);
    EXPECT_EQ(journal.steps, c.steps);
  }
}

TEST(CallFrame, FailedAllocationIsAGeneralFailure) {
  Journal journal;
  EXPECT_EQ((cssfilter::runConversion<UnallocatableConversion>(&journal, Ending::Succeeds, FilterError{0})),
            FILTER_GENERAL_FAILURE);
  EXPECT_TRUE(journal.steps.empty());
}

TEST(CallFrame, UnqualifiedFailureThrowsTheCode) {
  EXPECT_EQ(cssfilter::runConversion<cssfilter::UnqualifiedFailure>(), FILTER_OUTPUT_FAILED);
}

// The wait cursor is current while the object runs; the caller's cursor is back before
// the object is released, and after the call, on every path.
TEST(CallFrame, BusyCursorOnlyWhileRunning) {
  const CursorHandle wait = loadWaitCursor();
  ASSERT_NE(wait, nullptr);
  for (const FrameCase& c : kFrameCases) {
    SCOPED_TRACE(c.name);
    cssfilter::platform::setCursor(nullptr);
    Journal journal;
    cssfilter::runConversion<TestConversion>(&journal, c.ending, c.code);
    EXPECT_EQ(currentCursor(), nullptr);
    if (c.steps.size() > 1) {
      EXPECT_EQ(journal.cursorInRun, wait);
      EXPECT_EQ(journal.cursorInRelease, nullptr);
    }
  }
  Journal journal;
  cssfilter::runConversion<UnallocatableConversion>(&journal, Ending::Succeeds, FilterError{0});
  EXPECT_EQ(currentCursor(), nullptr);
}

}  // namespace
