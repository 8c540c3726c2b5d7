/*
 * Splits an address text into scheme, user information, host, port, path, query and fragment by
 * searching for separators, without validating any part. Backslashes are replaced first, so every
 * later search sees only "/". The authority is parsed only after a "://"; whatever follows it, or
 * the whole text when there is none, is then split into path, query and fragment.
 */
#include "http/Url.h"

#include <algorithm>

namespace velkaro::http {

Url Url::parse(std::string_view text) {
    std::string work(text);
    std::replace(work.begin(), work.end(), '\\', '/');

    Url url;
    std::string_view rest(work);
    const size_t schemeEnd = rest.find("://");
    if (schemeEnd != std::string_view::npos) {
        url.hasAuthority = true;
        url.scheme = std::string(rest.substr(0, schemeEnd));
        rest.remove_prefix(schemeEnd + 3);
        // When no "/" follows, find gives npos and the minimum clamps the end to the rest of the
        // text.
        const size_t authorityEnd = std::min(rest.find('/'), rest.size());
        std::string_view authority = rest.substr(0, authorityEnd);
        rest.remove_prefix(authorityEnd);

        // The last "@" is used, so "a@b:c@host" gives user name "a@b", password "c" and host
        // "host".
        const size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            std::string_view user = authority.substr(0, at);
            const size_t colon = user.find(':');
            url.userName = std::string(user.substr(0, colon));
            if (colon != std::string_view::npos)
                url.password = std::string(user.substr(colon + 1));
            authority.remove_prefix(at + 1);
        }
        // Brackets make an IPv6 literal only when they enclose the whole host: "[::1]" or "[::1]:81".
        // Elsewhere they are characters of the host, and a ":" inside them does not start the port.
        const size_t open = authority.find('[');
        const size_t close = authority.find(']');
        const bool bracketed =
            open != std::string_view::npos && close != std::string_view::npos && close > open;
        // For "[::1]:81" the opening bracket is at 0 and the closing one at 4, followed by ":",
        // which gives host "::1" and port "81".
        if (bracketed && open == 0 && (close + 1 == authority.size() || authority[close + 1] == ':')) {
            url.host = std::string(authority.substr(1, close - 1));
            if (close + 1 < authority.size())
                url.port = std::string(authority.substr(close + 2));
        } else {
            // For "a[b:c]d:8" the search for the port starts at the closing bracket, which gives
            // host "a[b:c]d" and port "8".
            const size_t colon = authority.find(':', bracketed ? close : 0);
            url.host = std::string(authority.substr(0, colon));
            if (colon != std::string_view::npos)
                url.port = std::string(authority.substr(colon + 1));
        }
    }

    // Without a "?", an "=" starts the query, so "/page=1" gives path "/page" and query "=1".
    size_t queryStart = rest.find('?');
    if (queryStart == std::string_view::npos)
        queryStart = rest.find('=');
    std::string_view query;
    if (queryStart != std::string_view::npos) {
        query = rest.substr(queryStart);
        rest = rest.substr(0, queryStart);
    }
    // A "#" is searched for in the path only when there is no query, so "/a#b?c" keeps path "/a#b"
    // with query "?c" and no fragment.
    const size_t hash = query.find('#');
    if (hash != std::string_view::npos) {
        url.fragment = std::string(query.substr(hash));
        query = query.substr(0, hash);
    } else if (queryStart == std::string_view::npos) {
        const size_t pathHash = rest.find('#');
        if (pathHash != std::string_view::npos) {
            url.fragment = std::string(rest.substr(pathHash));
            rest = rest.substr(0, pathHash);
        }
    }
    url.query = std::string(query);
    url.path = std::string(rest);
    return url;
}

} // namespace velkaro::http
