/*
 * Turns hand-filled structs into the bytes of a compact animation block and moves a resource to
 * and from its persisted form. A test fills a Block, Build flattens it through Bytes, Persisted
 * wraps the result in type information and a length, Read loads that into a resource, and Written
 * gives back the resource's own bytes. Build walks the same targets and channels several times,
 * because records, texts, components and keys each have a section of their own. The order of its
 * writes is the format.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "anim/resources/VXAnimResourceConst.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/tests/BlockTestSupport.h"
#include "files/KJByteOrder.h"

// Compact animation blocks written by hand, field by field as the format lays them out, and wrapped in the
// persisted form the resource reads.
namespace compacttest {

constexpr uint32_t kPlaceholder = 0x11BA05F0;

struct Bytes {
    std::vector<uint8_t> b;

    // The old size is kept as the write position before the buffer grows, and data() is read after
    // the resize, which may move the storage. U16(0x0102) on a 3-byte buffer leaves 5 bytes, with
    // 02 at index 3 and 01 at index 4. No alignment gap is added.
    template <class T> void Put(T value) {
        const size_t at = b.size();
        b.resize(at + sizeof(T));
        nKJByteOrder::StoreLittleEndian(value, b.data() + at);
    }
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint16_t v) { Put(v); }
    void U32(uint32_t v) { Put(v); }
    void F32(float v) { Put(v); }
    void Text(const std::string& text) {
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
    }
    // The remainder rule: as many bytes as the section's length modulo 4, valued 0, 1, 2.
    void Pad(size_t sectionBytes) {
        // This does not round up to a multiple of 4: 6 bytes gain two and end at 8, but 7 bytes
        // gain three and end at 10.
        for (size_t k = 0; k < sectionBytes % 4; ++k) {
            b.push_back(static_cast<uint8_t>(k));
        }
    }
    void Append(const std::vector<uint8_t>& more) { b.insert(b.end(), more.begin(), more.end()); }
};

struct Component {
    uint32_t word = 0;
    std::vector<uint8_t> keys;
};

struct Channel {
    std::string name;
    uint32_t hash = 0;
    // Version 6: the packed word without the component count, which comes from `components`.
    uint32_t packed = 0;
    std::vector<Component> components;
    // Older versions' record.
    std::string mirror;
    std::string ikChain;
    uint32_t mirrorHash = 0;
    uint32_t guid = 0;
    uint32_t typeCLSID = 0;
    uint16_t targetIndex = 0;
    uint16_t duration = 0;
    uint8_t baseFlags = 0;
};

struct IKTarget {
    uint16_t target = 0;
    uint16_t chain = 0;
    uint8_t type = 0;
    uint32_t hashes[6] = {};
};

struct IKChain {
    uint16_t target = 0;
    // Name, mirror, begin bone, its mirror, end bone, its mirror, twist vector, twist bone, twist mirror
    // bone, IK weight.
    uint32_t hashes[10] = {};
    uint32_t strategy = 0;
    std::vector<IKTarget> targets;
};

struct Target {
    uint16_t animType = 0;
    std::string tag;
    std::vector<Channel> channels;
    std::vector<IKChain> chains;
};

struct Event {
    uint16_t ticks = 0;
    int16_t type = 0;
    std::string text;
};

// `version` picks the layout in Build and is not written; `versionByte` is written and picks
// nothing, so a test that changes one has to set the other as well for the two to agree.
struct Block {
    uint32_t version = 6;
    uint8_t versionByte = 6;
    uint16_t duration = 0;
    std::string tag;
    std::string string;
    uint8_t locoType = 0;
    uint8_t priority = 0;
    uint8_t flags = 0;
    float floats[9] = {};
    std::vector<Target> targets;
    std::vector<Event> events;
};

// A default Block gives 68 bytes: 12 of counts and flags, 16 of placeholders, 36 of floats, two
// terminators and two bytes of padding. Counts and lengths are narrowed to their fields without a
// check, so the caller keeps `tag` and `string` within 255 characters; a length of 300 would be
// recorded as 44.
inline std::vector<uint8_t> Build(const Block& block) {
    Bytes out;
    const bool packed = block.version >= 6;
    out.U16(block.duration);
    out.U16(static_cast<uint16_t>(block.targets.size()));
    out.U16(static_cast<uint16_t>(block.events.size()));
    out.U8(static_cast<uint8_t>(block.string.size()));
    out.U8(block.versionByte);
    // The tag's length takes the top byte: a tag of 2 characters with locoType 1, priority 2 and
    // flags 3 gives 0x02010203.
    out.U32(static_cast<uint32_t>(block.tag.size()) << 24 | uint32_t{block.locoType} << 16 |
            uint32_t{block.priority} << 8 | block.flags);
    for (int i = 0; i < 4; ++i) {
        out.U32(kPlaceholder);
    }
    for (float f : block.floats) {
        out.F32(f);
    }
    out.Text(block.tag);
    out.Text(block.string);
    out.Pad(block.tag.size() + block.string.size() + 2);
    for (const Target& target : block.targets) {
        out.U32(kPlaceholder);
        out.U32(kPlaceholder);
        out.U16(target.animType);
        out.U16(static_cast<uint16_t>(target.channels.size()));
        out.U8(static_cast<uint8_t>(target.chains.size()));
        out.U8(packed ? 1 : 0);
        out.U16(static_cast<uint16_t>(target.tag.size()));
        for (int i = 0; i < 3; ++i) {
            out.U32(kPlaceholder);
        }
    }
    // Sums the tags of all targets with their terminators, since the padding comes once, after the
    // last: tags of 1 and 3 characters make 2 + 4 = 6 bytes and get two more.
    size_t section = 0;
    for (const Target& target : block.targets) {
        out.Text(target.tag);
        section += target.tag.size() + 1;
    }
    out.Pad(section);
    for (const Target& target : block.targets) {
        for (const Channel& c : target.channels) {
            out.U32(kPlaceholder);
            out.U32(kPlaceholder);
            if (packed) {
                out.U32(c.hash);
                out.U32(kPlaceholder);
                // The component count sits in the top three bits, so at most 7 fit; 3 components
                // give 0x60000000. `packed` must leave those bits clear, or the OR would mix it
                // into the count.
                out.U32(c.packed | static_cast<uint32_t>(c.components.size()) << 29);
                out.U32(kPlaceholder);
                continue;
            }
            out.U16(0);
            out.U16(c.targetIndex);
            out.U16(static_cast<uint16_t>(c.name.size()));
            out.U16(static_cast<uint16_t>(c.mirror.size()));
            out.U16(static_cast<uint16_t>(c.ikChain.size()));
            out.U16(0);
            out.U32(c.hash);
            out.U32(c.mirrorHash);
            out.U32(0);
            out.U32(c.guid);
            out.U32(c.typeCLSID);
            for (int i = 0; i < 3; ++i) {
                out.U32(kPlaceholder);
            }
            out.U8(static_cast<uint8_t>(c.components.size()));
            out.U8(c.baseFlags);
            out.U16(c.duration);
            out.U32(kPlaceholder);
        }
    }
    // Starts again from zero, or the target tags would be counted in the padding of the channel
    // texts.
    section = 0;
    for (const Target& target : block.targets) {
        for (const Channel& c : target.channels) {
            out.Text(c.name);
            section += c.name.size() + 1;
            // An older channel has two more texts, and the 2 counts their terminators, so an empty
            // one still takes a byte. The packed record holds no name length, which leaves the
            // terminator to mark the end of the name.
            if (!packed) {
                out.Text(c.mirror);
                out.Text(c.ikChain);
                section += c.mirror.size() + c.ikChain.size() + 2;
            }
        }
    }
    out.Pad(section);
    for (const Target& target : block.targets) {
        for (const Channel& c : target.channels) {
            for (const Component& component : c.components) {
                out.U32(component.word);
                out.U32(kPlaceholder);
            }
        }
    }
    // Keys follow in the order of the component words, back to back, with neither length nor
    // padding.
    for (const Target& target : block.targets) {
        for (const Channel& c : target.channels) {
            for (const Component& component : c.components) {
                out.Append(component.keys);
            }
        }
    }
    for (const Target& target : block.targets) {
        for (const IKChain& chain : target.chains) {
            out.U32(kPlaceholder);
            out.U32(kPlaceholder);
            out.U16(chain.target);
            out.U16(static_cast<uint16_t>(chain.targets.size()));
            out.U32(chain.hashes[0]);
            out.U8(0);
            out.U32(chain.hashes[1]);
            out.U8(0);
            out.U32(chain.strategy);
            for (int i = 2; i < 10; ++i) {
                out.U32(chain.hashes[i]);
                out.U8(0);
            }
            out.U32(kPlaceholder);
        }
    }
    for (const Target& target : block.targets) {
        for (const IKChain& chain : target.chains) {
            for (const IKTarget& ik : chain.targets) {
                out.U32(kPlaceholder);
                out.U32(kPlaceholder);
                out.U16(ik.target);
                out.U16(ik.chain);
                out.U8(ik.type);
                for (uint32_t hash : ik.hashes) {
                    out.U32(hash);
                    out.U8(0);
                }
            }
        }
    }
    // All event records, 14 bytes each, come before the first event text; the texts follow in the
    // same order and are not padded.
    for (const Event& event : block.events) {
        out.U32(kPlaceholder);
        out.U16(event.ticks);
        out.U16(static_cast<uint16_t>(event.type));
        out.U16(static_cast<uint16_t>(event.text.size()));
        out.U32(kPlaceholder);
    }
    for (const Event& event : block.events) {
        out.Text(event.text);
    }
    return out.b;
}

// The persisted resource around `data`, as cAnimResourceConst::WriteTo lays it out for a resource
// without a name.
inline std::vector<uint8_t> Persisted(const std::vector<uint8_t>& data, uint32_t typeVersion) {
    return animtest::WriteBlock([&](cIVXPersistWriter* writer) {
        // The && chain fixes the order and stops at the first write that fails. `typeVersion` goes
        // to the first type alone; the second stays at 2.
        return writer->WriteTypeInfo({animtest::TypeName("cAnimResourceConst"), 0xFB00791E, typeVersion}) &&
               writer->WriteTypeInfo({animtest::TypeName("cSGResource"), 0, 2}) && writer->SWriteString("") &&
               writer->SWriteUint32(static_cast<uint32_t>(data.size())) &&
               writer->SWriteUint8Array(data.data(), static_cast<uint32_t>(data.size()));
    });
}

inline cKJAutoRefCount<nVXSceneDBAnim::cIChannelData> Value(nVXSceneDBAnim::cIChannelType* type) {
    cKJAutoRefCount<nVXSceneDBAnim::cIChannelData> value(new nVXSceneDBAnim::cChannelData());
    value->Init(type);
    return value;
}

inline cKJAutoRefCount<nVXSceneDBAnim::cAnimResourceConst> NewResource() {
    return cKJAutoRefCount<nVXSceneDBAnim::cAnimResourceConst>(new nVXSceneDBAnim::cAnimResourceConst());
}

// Reads persisted bytes into `resource`; the reader's answer.
inline bool Read(nVXSceneDBAnim::cAnimResourceConst* resource, const std::vector<uint8_t>& persisted) {
    return animtest::ReadBlock(persisted,
                               [resource](cIVXPersistReader* reader) { return resource->ReadFrom(reader); });
}

inline std::vector<uint8_t> Written(nVXSceneDBAnim::cAnimResourceConst* resource) {
    return animtest::WriteBlock([resource](cIVXPersistWriter* writer) { return resource->WriteTo(writer); });
}

} // namespace compacttest
