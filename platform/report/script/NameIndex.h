#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velkaro::report {

// Hash and equality of names without regard to a-z case, usable with string_view keys so that a
// lookup per row allocates nothing.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const {
        size_t hash = 14695981039346656037ull;
        for (const char c : name) {
            hash ^= static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            hash *= 1099511628211ull;
        }
        return hash;
    }
};

struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            const char x = a[i] >= 'a' && a[i] <= 'z' ? a[i] - 32 : a[i];
            const char y = b[i] >= 'a' && b[i] <= 'z' ? b[i] - 32 : b[i];
            if (x != y)
                return false;
        }
        return true;
    }
};

template <typename Value> using NameIndex = std::unordered_map<std::string, Value, NameHash, NameEqual>;

} // namespace velkaro::report
