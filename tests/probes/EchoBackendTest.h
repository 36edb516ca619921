// A fixture for tests that send echoes: the test network must be up, and each test runs once
// with the datagram backend and once with the raw backend.
#pragma once

#include "netlab/NetLabTest.h"
#include "probes/EchoSocket.h"

#include <string>

namespace tarvelin::test {

class EchoBackendTest : public netlab::LabTest, public ::testing::WithParamInterface<EchoBackend> {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        setEchoBackend(GetParam());
    }
    void TearDown() override { setEchoBackend(EchoBackend::Automatic); }
};

inline std::string backendName(const ::testing::TestParamInfo<EchoBackend>& info)
{
    switch (info.param) {
    case EchoBackend::Datagram: return "Datagram";
    case EchoBackend::Raw: return "Raw";
    case EchoBackend::Automatic: return "Automatic";
    }
    return "Unknown";
}

#define TARVELIN_INSTANTIATE_FOR_BOTH_BACKENDS(Fixture)                                     \
    INSTANTIATE_TEST_SUITE_P(Backends, Fixture,                                          \
                             ::testing::Values(::tarvelin::EchoBackend::Datagram,        \
                                               ::tarvelin::EchoBackend::Raw),            \
                             ::tarvelin::test::backendName)

}  // namespace tarvelin::test
