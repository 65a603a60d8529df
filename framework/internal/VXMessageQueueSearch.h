#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <vector>

namespace vx::framework {

// Searches shared by both queue generations. `removed` receives what was taken out, so that a caller can
// let the removed elements go after it has left its lock.

template <typename T, typename Match>
bool RemoveFirstMatch(std::deque<T>& queue, Match match, std::vector<T>& removed) {
    auto found = std::find_if(queue.begin(), queue.end(), match);
    if (found == queue.end()) {
        return false;
    }
    removed.push_back(std::move(*found));
    queue.erase(found);
    return true;
}

template <typename T, typename Match>
bool RemoveLastMatch(std::deque<T>& queue, Match match, std::vector<T>& removed) {
    auto found = std::find_if(queue.rbegin(), queue.rend(), match);
    if (found == queue.rend()) {
        return false;
    }
    auto position = std::next(found).base();
    removed.push_back(std::move(*position));
    queue.erase(position);
    return true;
}

template <typename T, typename Match>
uint32_t RemoveEveryMatch(std::deque<T>& queue, Match match, std::vector<T>& removed) {
    const size_t before = removed.size();
    std::deque<T> kept;
    for (T& element : queue) {
        if (match(element)) {
            removed.push_back(std::move(element));
        } else {
            kept.push_back(std::move(element));
        }
    }
    queue.swap(kept);
    return static_cast<uint32_t>(removed.size() - before);
}

} // namespace vx::framework
