#include "data/Keyset.h"

#include <algorithm>

namespace vantrel {

namespace {
constexpr std::size_t maxChunk = 8192;
}

Keyset::Keyset(ChunkReader chunk, RestReader rest)
    : m_chunk(std::move(chunk)), m_rest(std::move(rest))
{
}

void Keyset::readChunk()
{
    const std::int64_t after = m_keys.empty() ? INT64_MIN : m_keys.back();
    const std::size_t got = m_chunk(after, m_chunkSize, m_keys);
    if (got < m_chunkSize)
        m_complete = true;
    // Small first chunks keep opening cheap; larger later ones keep long walks cheap.
    m_chunkSize = std::min(maxChunk, m_chunkSize * 2);
}

void Keyset::readRest()
{
    if (m_complete)
        return;
    const std::int64_t after = m_keys.empty() ? INT64_MIN : m_keys.back();
    std::vector<std::int64_t> rest;
    m_rest(after, rest);
    std::sort(rest.begin(), rest.end());
    m_keys.reserve(m_keys.size() + rest.size());
    m_keys.insert(m_keys.end(), rest.begin(), rest.end());
    m_keys.shrink_to_fit();
    m_complete = true;
}

bool Keyset::has(std::size_t i)
{
    while (i >= m_keys.size() && !m_complete)
        readChunk();
    return i < m_keys.size();
}

std::ptrdiff_t Keyset::lastIndex()
{
    readRest();
    return std::ptrdiff_t(m_keys.size()) - 1;
}

std::ptrdiff_t Keyset::find(std::int64_t key)
{
    if (!m_complete && (m_keys.empty() || key > m_keys.back()))
        readRest();
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    if (it == m_keys.end() || *it != key)
        return -1;
    return it - m_keys.begin();
}

void Keyset::insert(std::int64_t key)
{
    // A key beyond what is read yet will come with a later chunk.
    if (!m_complete && (m_keys.empty() || key > m_keys.back()))
        return;
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    if (it == m_keys.end() || *it != key)
        m_keys.insert(it, key);
}

void Keyset::removeAt(std::size_t i)
{
    if (i < m_keys.size())
        m_keys.erase(m_keys.begin() + std::ptrdiff_t(i));
}

} // namespace vantrel
