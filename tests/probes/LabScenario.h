// The route the probe tests run against: a game server behind two routers, hosts that stay
// silent, answer with ICMP errors or send decoy replies, and a few names in the hosts file.
#pragma once

#include "netlab/NetLab.h"

#include <string>

namespace tarvelin::test {

inline constexpr const char* kGame = "203.0.113.10";        // game.netlab.test, 5 ms, hops 1-2
inline constexpr const char* kGateway = "192.0.2.1";        // gw.netlab.test, hop 1
inline constexpr const char* kCore = "198.51.100.7";        // core.netlab.test, hop 2
inline constexpr const char* kSilent = "203.0.113.66";      // silent.netlab.test
inline constexpr const char* kNameless = "203.0.113.72";    // answers, has no name
inline constexpr const char* kUnreachable = "198.51.100.50";  // its gateway says host unreachable
inline constexpr const char* kRefusingGateway = "192.0.2.5";
inline constexpr const char* kLongNamed = "127.0.0.2";      // loopback under a 253-char name

inline std::string longName()
{
    return std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
           std::string(61, 'd');
}

inline netlab::Scenario probeScenario()
{
    using namespace netlab;
    Scenario s;
    s.routes.push_back({host(kGame, "game.netlab.test", 5),
                        {router(kGateway, "gw.netlab.test", 1), router(kCore, "core.netlab.test", 2)}});
    s.routes.push_back({silentHost(kSilent, "silent.netlab.test"), {router(kGateway)}});
    s.routes.push_back({host(kNameless, "", 1), {}});
    Node refusing = router(kRefusingGateway, "edge.netlab.test", 1);
    refusing.answer = Answer::hostUnreachable();
    s.routes.push_back({host(kUnreachable, "behind.netlab.test"), {refusing}});
    s.hosts.push_back({kLongNamed, {longName()}});
    return s;
}

}  // namespace tarvelin::test
