// GoogleTest side of the test network: the skip rule for tests that need it and a fixture that
// applies it.
#pragma once

#include "netlab/NetLab.h"

#include <gtest/gtest.h>

// First statement of every test that needs the lab: without it (no root, no namespace) the test
// is reported SKIPPED with the reason.
#define NETLAB_REQUIRE()                                                                        \
    do {                                                                                        \
        if (!::tarvelin::netlab::available())                                                   \
            GTEST_SKIP() << "test network unavailable: " << ::tarvelin::netlab::unavailableReason(); \
    } while (false)

namespace tarvelin::netlab {

// A fixture whose tests skip without the lab; derive from it for tests that all need it.
class LabTest : public ::testing::Test {
protected:
    void SetUp() override { NETLAB_REQUIRE(); }
};

}  // namespace tarvelin::netlab
