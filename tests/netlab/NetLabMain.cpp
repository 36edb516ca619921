// main() of the NETLAB test programs: builds the test network while the process has one thread
// only, then runs the tests (which skip with the reason when the network could not be built).
#include "netlab/NetLab.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    const std::string why = tarvelin::netlab::enter();
    if (!why.empty())
        std::fprintf(stderr, "test network unavailable: %s\n", why.c_str());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
