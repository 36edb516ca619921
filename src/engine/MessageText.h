// The text of an engine message, as the window's status line and the console show it, in the
// language of the catalog given (the console's: English). Front ends call it when they show a
// status; the engine itself never formats one.
#pragma once

#include "engine/EngineEvents.h"
#include "shared/TextCatalog.h"

#include <string>

namespace tarvelin {

// whoisReply: the reply of the query a WhoisFailed message is about.
std::string messageText(const Message& message, const WhoisReplyEvent* whoisReply = nullptr,
                        const TextCatalog& texts = englishTexts());

// What Who is says, without asking any server, of an address no WHOIS server knows the owner of
// (a private, CGNAT, link-local, loopback or otherwise non-public address); empty for a public
// address. shown: the host as the user picked it.
std::string whoisNotAskedText(const IpAddress& address, std::string_view shown,
                              const TextCatalog& texts = englishTexts());

}  // namespace tarvelin
