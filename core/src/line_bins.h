// Items filed by the line they lie on, for Intersectn's "nearly the same line" rule: two
// non-vertical float lines whose slopes and intercepts each differ by less than 0.1 count as one,
// however far apart the segments are.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelvara/graph.h"

namespace kelvara {

// Bins of slope and intercept in steps of 0.1. Ten times a float is exact in double, so values
// less than 0.1 apart fall in the same or neighbouring steps; huge values share the end steps
// (clamping keeps that true). Vertical lines are never filed: the rule needs two non-vertical lines.
class LineBins {
public:
    using Key = std::pair<long long, long long>;

    static Key key(const Line& l) { return {step(l.k), step(l.q)}; }

    void add(const Key& k, uint32_t item) {
        bins_[k].push_back(item);
        const uint32_t b = filterBit(k);
        filter_[b >> 6] |= 1ULL << (b & 63);
    }
    // Takes out one entry of `item` under `k`, if there is one.
    void remove(const Key& k, uint32_t item) {
        auto it = bins_.find(k);
        if (it == bins_.end()) return;
        auto& v = it->second;
        auto at = std::find(v.begin(), v.end(), item);
        if (at == v.end()) return;
        *at = v.back();
        v.pop_back();
        if (v.empty()) bins_.erase(it);
    }
    void clear() {
        bins_.clear();
        std::fill(filter_.begin(), filter_.end(), 0);
    }

    // Calls f(item) for every item filed under a line that may be nearly the same as l (not
    // vertical); stops and returns true when f does.
    template <class F>
    bool anyNear(const Line& l, F f) const {
        const Key c = key(l);
        for (long long k = c.first - 1; k <= c.first + 1; ++k)
            for (long long q = c.second - 1; q <= c.second + 1; ++q) {
                const Key near{k, q};
                const uint32_t b = filterBit(near);
                if (!(filter_[b >> 6] >> (b & 63) & 1)) continue;  // no bin was ever made there
                auto it = bins_.find(near);
                if (it == bins_.end()) continue;
                for (uint32_t item : it->second)
                    if (f(item)) return true;
            }
        return false;
    }

private:
    static long long step(float v) {
        return static_cast<long long>(std::clamp(std::floor(10.0 * static_cast<double>(v)), -1e17, 1e17));
    }
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<long long>()(k.first * 1000003LL ^ k.second); }
    };
    // One bit per 2^16 hashed keys, set for every bin made since the last clear: most keys a
    // query asks for were never filed, and the bit answers that without the map's division.
    static uint32_t filterBit(const Key& k) {
        return static_cast<uint32_t>((KeyHash()(k) * 0x9e3779b97f4a7c15ULL) >> 48);
    }
    std::unordered_map<Key, std::vector<uint32_t>, KeyHash> bins_;
    std::vector<uint64_t> filter_ = std::vector<uint64_t>(1024, 0);
};

}  // namespace kelvara
