#pragma once

#include <functional>
#include <list>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/VXAllocatorServiceSTLAllocator.h"

// The standard containers with their storage from the allocator service: the container types that
// interfaces take and return. Each adds nothing to the standard container but the allocator; they behave
// as the standard ones in every other respect and are used by one thread at a time.

template <typename T> class ivector : public std::vector<T, cVXAllocatorServiceSTLAllocator<T>> {
public:
    using tBase = std::vector<T, cVXAllocatorServiceSTLAllocator<T>>;
    using tBase::tBase;
    using tBase::operator=;
    ivector() = default;
};

template <typename T> class ilist : public std::list<T, cVXAllocatorServiceSTLAllocator<T>> {
public:
    using tBase = std::list<T, cVXAllocatorServiceSTLAllocator<T>>;
    using tBase::tBase;
    using tBase::operator=;
    ilist() = default;
};

template <typename Key, typename Value, typename Compare = std::less<Key>>
class imap
    : public std::map<Key, Value, Compare, cVXAllocatorServiceSTLAllocator<std::pair<const Key, Value>>> {
public:
    using tBase = std::map<Key, Value, Compare, cVXAllocatorServiceSTLAllocator<std::pair<const Key, Value>>>;
    using tBase::tBase;
    using tBase::operator=;
    imap() = default;
};

template <typename Key, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
class ihash_set : public std::unordered_set<Key, Hash, Equal, cVXAllocatorServiceSTLAllocator<Key>> {
public:
    using tBase = std::unordered_set<Key, Hash, Equal, cVXAllocatorServiceSTLAllocator<Key>>;
    using tBase::tBase;
    using tBase::operator=;
    ihash_set() = default;
};

template <typename Char>
class ibasic_string
    : public std::basic_string<Char, std::char_traits<Char>, cVXAllocatorServiceSTLAllocator<Char>> {
public:
    using tBase = std::basic_string<Char, std::char_traits<Char>, cVXAllocatorServiceSTLAllocator<Char>>;
    using tBase::tBase;
    using tBase::operator=;
    ibasic_string() = default;
    ibasic_string(const tBase& other) : tBase(other) {}
    ibasic_string(tBase&& other) noexcept : tBase(std::move(other)) {}
};
