// The mailto: URL that hands the diagnostic report to the user's mail program.
#pragma once

#include <string>
#include <string_view>

namespace tarvelin {

// Percent-encodes every byte except the unreserved characters (letters, digits, "-._~") and
// those in keep. Line ends (CR LF, a lone CR or a lone LF) become %0D%0A when lineEnds is set.
std::string percentEncode(std::string_view text, std::string_view keep = {}, bool lineEnds = false);

// "mailto:<recipient>?subject=<subject>&body=<body>", each part percent-encoded, so that no
// character of the recipient or the body can add a header or a recipient. An empty recipient
// gives "mailto:?subject=...", and the mail program asks the user for one; so does a recipient
// holding blanks, control characters or 8-bit bytes, which no address has.
std::string buildMailtoUrl(std::string_view recipient, std::string_view subject, std::string_view body);

}  // namespace tarvelin
