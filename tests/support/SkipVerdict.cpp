// Linked into every test program: how a program with skipped tests ends.
//
// CTest sees one verdict per program. A program whose tests were all skipped (and none failed)
// exits with TARVELIN_SKIP_EXIT_CODE (tests/CMakeLists.txt), which CTest reports as Skipped; a program in which anything failed
// keeps GoogleTest's failing exit code, however many of its tests skipped. With
// TARVELIN_SKIP_FAILS set (continuous integration, where the environment has all a test needs),
// any skipped test fails the program instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace tarvelin::test {
namespace {

class SkipVerdict final : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override
    {
        const int skipped = unit.skipped_test_count();
        if (skipped == 0 || !unit.Passed())
            return;  // GoogleTest's own exit code says it all
        const char* strict = std::getenv("TARVELIN_SKIP_FAILS");
        if (strict != nullptr && *strict != '\0' && *strict != '0') {
            std::fprintf(stderr, "[  FAILED  ] %d skipped test(s): TARVELIN_SKIP_FAILS is set\n", skipped);
            std::fflush(nullptr);
            std::exit(1);
        }
        if (unit.successful_test_count() == 0) {
            std::fflush(nullptr);
            // Environments are torn down and every result printed: only the exit is left.
            std::exit(TARVELIN_SKIP_EXIT_CODE);
        }
    }
};

// Before main(): gtest owns the listener.
[[maybe_unused]] const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipVerdict);
    return true;
}();

}  // namespace
}  // namespace tarvelin::test
