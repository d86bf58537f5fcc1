#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Source/Level/LevelTypes.h"

// The terrain layers of one map cell, bottom first. Up to two are held in
// place: nearly every cell has one or two, and a heap block for each of the
// level's 102,400 cells cost 3 MB. More move to the heap. A vector's
// interface, as far as the level's readers and writers use one.
class tTerrainLayers
{
public:
    using value_type     = TerrainLayer;
    using size_type      = size_t;
    using iterator       = TerrainLayer*;
    using const_iterator = const TerrainLayer*;

    tTerrainLayers() = default;
    tTerrainLayers(std::initializer_list<TerrainLayer> layers) { Assign(layers.begin(), layers.size()); }
    tTerrainLayers(const tTerrainLayers& other) { Assign(other.data(), other.size()); }
    tTerrainLayers(tTerrainLayers&& other) noexcept { Take(other); }
    ~tTerrainLayers() { Free(); }

    tTerrainLayers& operator=(const tTerrainLayers& other)
    {
        if (this != &other) {
            Assign(other.data(), other.size());
        }
        return *this;
    }
    tTerrainLayers& operator=(tTerrainLayers&& other) noexcept
    {
        if (this != &other) {
            Free();
            Take(other);
        }
        return *this;
    }
    tTerrainLayers& operator=(std::initializer_list<TerrainLayer> layers)
    {
        Assign(layers.begin(), layers.size());
        return *this;
    }

    size_t size() const { return m_iSize; }
    bool   empty() const { return m_iSize == 0; }
    TerrainLayer*       data() { return OnHeap() ? m_store.heap : m_store.inPlace; }
    const TerrainLayer* data() const { return OnHeap() ? m_store.heap : m_store.inPlace; }
    iterator       begin() { return data(); }
    iterator       end() { return data() + m_iSize; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_iSize; }
    TerrainLayer&       operator[](size_t i) { return data()[i]; }
    const TerrainLayer& operator[](size_t i) const { return data()[i]; }
    TerrainLayer&       front() { return data()[0]; }
    const TerrainLayer& front() const { return data()[0]; }

    // Keeps the memory, as a vector does.
    void clear() { m_iSize = 0; }
    void push_back(const TerrainLayer& layer)
    {
        const TerrainLayer copy = layer;   // the layer may be one of ours, and growing moves them
        Reserve(m_iSize + 1);
        data()[m_iSize++] = copy;
    }
    // New layers are default ones.
    void resize(size_t count)
    {
        Reserve(count);
        std::fill(data() + std::min<size_t>(m_iSize, count), data() + count, TerrainLayer());
        m_iSize = static_cast<uint32_t>(count);
    }
    void assign(size_t count, const TerrainLayer& layer)
    {
        const TerrainLayer copy = layer;
        Reserve(count);
        std::fill(data(), data() + count, copy);
        m_iSize = static_cast<uint32_t>(count);
    }

    bool operator==(const tTerrainLayers& other) const
    {
        return std::equal(begin(), end(), other.begin(), other.end());
    }
    bool operator!=(const tTerrainLayers& other) const { return !(*this == other); }
    friend bool operator==(const tTerrainLayers& layers, const std::vector<TerrainLayer>& list)
    {
        return std::equal(layers.begin(), layers.end(), list.begin(), list.end());
    }

private:
    static constexpr uint32_t kInPlace = 2;

    bool OnHeap() const { return m_iCapacity > kInPlace; }
    void Reserve(size_t count)
    {
        if (count <= m_iCapacity) {
            return;
        }
        const uint32_t capacity = static_cast<uint32_t>(std::max<size_t>(count, size_t(m_iCapacity) * 2));
        TerrainLayer*  grown    = new TerrainLayer[capacity];
        std::copy(data(), data() + m_iSize, grown);
        Free();
        m_store.heap = grown;
        m_iCapacity  = capacity;
    }
    void Assign(const TerrainLayer* layers, size_t count)
    {
        if (count > m_iCapacity) {
            // Nothing of ours to keep: the source is never our own storage
            // here, since only a copy from another list or a literal arrives.
            m_iSize = 0;
            Reserve(count);
        }
        std::copy(layers, layers + count, data());
        m_iSize = static_cast<uint32_t>(count);
    }
    void Free()
    {
        if (OnHeap()) {
            delete[] m_store.heap;
            m_iCapacity = kInPlace;
        }
    }
    void Take(tTerrainLayers& other)
    {
        m_iSize     = other.m_iSize;
        m_iCapacity = other.m_iCapacity;
        if (other.OnHeap()) {
            m_store.heap = other.m_store.heap;
        } else {
            std::copy(other.m_store.inPlace, other.m_store.inPlace + other.m_iSize, m_store.inPlace);
        }
        other.m_iSize     = 0;
        other.m_iCapacity = kInPlace;
    }

    union tStore
    {
        TerrainLayer  inPlace[kInPlace];
        TerrainLayer* heap;
        tStore() : inPlace{} {}
    } m_store;
    uint32_t m_iSize     = 0;
    uint32_t m_iCapacity = kInPlace;
};
static_assert(sizeof(tTerrainLayers) == 24, "as small as the vector it replaces, without its heap block");
