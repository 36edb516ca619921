// The emulated route of the report tests (and of the README's examples): a gateway, a hop that
// never answers, a transit router with a long name that drops every fourth echo, and the game
// server; beside it a host behind a gateway that reports it unreachable and a host whose name
// holds a comma and quotes. A settings file with short time-outs.
#pragma once

#include "netlab/NetLab.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace tarvelin::test {

inline constexpr const char* kGameHost = "game.netlab.test";
inline constexpr const char* kGameAddress = "203.0.113.10";
inline constexpr const char* kGateway = "192.0.2.1";
inline constexpr const char* kSilentHop = "192.0.2.2";
inline constexpr const char* kLossyHop = "198.51.100.7";
inline constexpr const char* kLongHopName = "core-router-with-a-rather-long-reverse-name.transit.netlab.test";
inline constexpr const char* kUnreachable = "198.51.100.50";
inline constexpr const char* kHostileAddress = "203.0.113.20";
inline constexpr const char* kHostileName = "comma,and\"quotes\".netlab.test";
inline constexpr int kGameDelayMs = 20;

inline netlab::Scenario reportScenario()
{
    using namespace netlab;
    Scenario s;
    s.routes.push_back({host(kGameAddress, kGameHost, kGameDelayMs),
                        {router(kGateway, "gw.netlab.test", 1), silentRouter(kSilentHop),
                         router(kLossyHop, kLongHopName, 4, Loss::every(4))}});
    Node refusing = router("192.0.2.5", "edge.netlab.test", 1);
    refusing.answer = Answer::hostUnreachable();
    s.routes.push_back({host(kUnreachable, "behind.netlab.test"), {refusing}});
    s.routes.push_back({host(kHostileAddress, kHostileName, 1), {}});
    return s;
}

// A settings file whose time-out keeps the silent hop and the lost echoes short.
inline std::filesystem::path writeReportSettings(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "TARVELIN.INI";
    std::ofstream(path) << "[Options]\nMaxTimeout=200\nPingRetries=2\nMaxHops=8\n";
    return path;
}

}  // namespace tarvelin::test
