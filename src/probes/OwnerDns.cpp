// OwnerDns: res_nquery with a resolver state of the call's own, its answer checked by
// txtRecordsOfAnswer before anything of it is kept.
#include "probes/OwnerDns.h"

#include "shared/AbandonableCall.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <arpa/nameser.h>
#include <resolv.h>

namespace tarvelin {

namespace {

// A resolver state read from resolv.conf, closed on every path.
class ResolverState final {
public:
    ResolverState() : m_open(res_ninit(&m_state) == 0) {}
    ~ResolverState()
    {
        if (m_open)
            res_nclose(&m_state);
    }
    ResolverState(const ResolverState&) = delete;
    ResolverState& operator=(const ResolverState&) = delete;

    bool open() const { return m_open; }
    res_state get() { return &m_state; }

private:
    struct __res_state m_state{};  // "struct": __res_state alone names the function behind _res
    bool m_open;
};

TxtQueryResult queryNow(const std::string& name)
{
    using Outcome = TxtQueryResult::Outcome;
    TxtQueryResult result;
    ResolverState state;
    if (!state.open())
        return result;
    // The largest message DNS has: a longer answer over TCP is then never cut short.
    std::vector<uint8_t> answer(NS_MAXMSG);
    errno = 0;
    const int length = res_nquery(state.get(), name.c_str(), ns_c_in, ns_t_txt, answer.data(),
                                  static_cast<int>(answer.size()));
    if (length < 0) {
        const int herr = state.get()->res_h_errno;
        if (herr == HOST_NOT_FOUND || herr == NO_DATA)
            result.outcome = Outcome::NoRecords;
        else if (herr == TRY_AGAIN && errno == ETIMEDOUT)
            result.outcome = Outcome::TimedOut;
        return result;
    }
    if (static_cast<size_t>(length) > answer.size())
        return result;
    auto records = txtRecordsOfAnswer(answer.data(), static_cast<size_t>(length), name);
    if (!records)
        return result;
    result.outcome = records->empty() ? Outcome::NoRecords : Outcome::Records;
    result.records = std::move(*records);
    return result;
}

}  // namespace

TxtQueryResult queryTxtRecords(std::string_view name, const CancelSignal* cancel)
{
    auto answer = runAbandonable([text = std::string(name)] { return queryNow(text); }, cancel);
    if (!answer)
        return {TxtQueryResult::Outcome::Abandoned, {}};
    return std::move(*answer);
}

}  // namespace tarvelin
