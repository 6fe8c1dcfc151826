/*
 * Builds a fixed list of the processor's parameters and answers the host's questions about them,
 * converting between the framework's 0 to 1 values and plain units on the way. The list is filled
 * once, in the constructor, and doesn't change afterwards, so the address of an entry can be
 * handed to the host as a cookie and come back later. Lookups yield an entry, which the conversion
 * functions then take.
 */
#include "tools/clap/HostParameters.h"

#include <cmath>
#include <cstdint>

namespace clapclient
{
HostParameters::HostParameters (juce::AudioProcessor& processor)
{
    for (auto* each : processor.getParameters())
    {
        // Plugin uses positions in this list as the framework's parameter indices, so the two must
        // agree, which needs each parameter to be a ranged one.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (each);
        jassert (ranged != nullptr);
        if (ranged == nullptr)
            continue;

        Entry entry;
        entry.parameter = ranged;
        entry.id = idOf (ranged->getParameterID());
        entry.index = each->getParameterIndex();
        if (auto* floating = dynamic_cast<juce::AudioParameterFloat*> (ranged))
        {
            entry.kind = Kind::continuous;
            entry.continuous = floating;
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            entry.kind = Kind::toggle;
        else
            entry.kind = Kind::choice;
        entries.push_back (entry);
    }
}

clap_id HostParameters::idOf (const juce::String& parameterId) noexcept
{
    // The cast to unsigned comes before the mask: a hash of -1 becomes 0xffffffff and then
    // 0x7fffffff. With the top bit clear, an id can't equal CLAP_INVALID_ID.
    return (clap_id) parameterId.hashCode() & 0x7fffffffu;
}

const HostParameters::Entry* HostParameters::find (clap_id id, const void* cookie) const noexcept
{
    // A cookie is one of ours only if it points at an entry; then it is that parameter's.
    const auto at = reinterpret_cast<std::uintptr_t> (cookie), first = reinterpret_cast<std::uintptr_t> (entries.data());
    // The remainder test refuses a pointer into the middle of an entry. A null cookie lies below
    // the list, so it goes on to the search by id.
    if (at >= first && at < first + entries.size() * sizeof (Entry) && (at - first) % sizeof (Entry) == 0)
        return &entries[(at - first) / sizeof (Entry)];
    for (const auto& entry : entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

bool HostParameters::info (int index, clap_param_info& info) const
{
    if (index < 0 || index >= size())
        return false;

    const auto& entry = entries[(size_t) index];
    const auto& range = entry.parameter->getNormalisableRange();
    info = {};
    info.id = entry.id;
    // CLAP's cookie is a plain void pointer, hence the const_cast; find() just reads through it.
    info.cookie = const_cast<Entry*> (&entry);
    info.flags = CLAP_PARAM_IS_AUTOMATABLE;
    switch (entry.kind)
    {
        // Modulation is offered for continuous parameters alone, matching applyEvent, which drops
        // it for the others.
        case Kind::continuous:
            info.flags |= CLAP_PARAM_IS_MODULATABLE;
            break;
        case Kind::choice:
            info.flags |= CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
            break;
        case Kind::toggle:
            info.flags |= CLAP_PARAM_IS_STEPPED;
            break;
    }
    entry.parameter->getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.min_value = range.start;
    info.max_value = range.end;
    info.default_value = entry.parameter->convertFrom0to1 (entry.parameter->getDefaultValue());
    return true;
}

double HostParameters::plainValue (const Entry& entry) noexcept
{
    // A float parameter holds its plain value, so reading it directly avoids the rounding of a
    // trip through 0 to 1.
    if (entry.continuous != nullptr)
        return entry.continuous->get();
    return entry.parameter->convertFrom0to1 (entry.parameter->getValue());
}

void HostParameters::setFromHost (const Entry& entry, double plain) noexcept
{
    if (! std::isfinite (plain))
        return;
    entry.parameter->setValue (entry.parameter->convertTo0to1 ((float) plain));
}

bool HostParameters::toText (const Entry& entry, double plain, char* out, uint32_t capacity)
{
    if (out == nullptr || capacity == 0 || ! std::isfinite (plain))
        return false;
    // The length passed leaves room for the terminator: a capacity of 16 asks for 15 characters.
    const auto text = entry.parameter->getText (entry.parameter->convertTo0to1 ((float) plain), (int) capacity - 1);
    text.copyToUTF8 (out, capacity);
    return true;
}

bool HostParameters::fromText (const Entry& entry, const char* text, double& plain)
{
    if (text == nullptr)
        return false;
    plain = entry.parameter->convertFrom0to1 (entry.parameter->getValueForText (juce::String::fromUTF8 (text)));
    return true;
}
} // namespace clapclient
