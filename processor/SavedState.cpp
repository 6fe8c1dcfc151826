#include "processor/SavedState.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace savedstate
{
// The framework's XML reader trusts its text to be UTF-8 and, on a broken multi-byte sequence,
// steps over the end of it (its own validity check lets such sequences through): a damaged
// project would read past the blob instead of being ignored.
namespace
{
// Strict UTF-8 up to the first zero byte, where the reader stops: complete sequences of
// continuation bytes, no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8 (const uint8_t* text, int size)
{
    for (int i = 0; i < size && text[i] != 0;)
    {
        const uint8_t lead = text[i];
        int extra = 0;
        uint8_t low = 0x80, high = 0xbf; // range of the byte after the lead
        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (i + extra >= size)
            return false;
        for (int k = 1; k <= extra; ++k)
            if (text[i + k] < (k == 1 ? low : 0x80) || text[i + k] > (k == 1 ? high : 0xbf))
                return false;
        i += extra + 1;
    }
    return true;
}


// `data` is the framework's binary wrapper: magic number, text length, text.
bool stateTextIsUtf8 (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return true; // too short to hold any text: refused further on
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    return length <= 0 || isUtf8 (static_cast<const uint8_t*> (data) + 8, std::min (length, sizeInBytes - 8));
}

// The text of the framework's binary wrapper, as far as its XML reader will read it.
std::string_view stateText (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};
    std::string_view text (static_cast<const char*> (data) + 8, (size_t) std::min (length, sizeInBytes - 8));
    return text.substr (0, text.find ('\0'));
}

// The framework's XML reader never gets past a processing instruction followed by text inside an
// element: it skips the instruction, rolls back to read the text from before it, meets the
// instruction again, and so on for ever, hanging the host that loads the project. A state we saved
// holds one, the declaration at its start ('<' in values is written as an entity).
bool hasNoStrayInstruction (std::string_view text)
{
    const auto start = text.find_first_not_of (" \t\r\n");
    if (start != std::string_view::npos && text.substr (start, 2) == "<?")
    {
        const auto end = text.find ("?>", start + 2);
        if (end == std::string_view::npos)
            return true; // the reader runs out of text: refused further on
        text.remove_prefix (end + 2);
    }
    return text.find ("<?") == std::string_view::npos;
}

// The reader steps over whatever follows a numeric character reference that does not end in ';',
// past the end of the text when the reference ends it. Ours are written whole: "&#" and up to
// twelve decimal digits, or "&#x" and up to eight hexadecimal ones, then ';'.
bool hasOnlyWholeCharacterReferences (std::string_view text)
{
    for (auto at = text.find ("&#"); at != std::string_view::npos; at = text.find ("&#", at + 2))
    {
        auto rest = text.substr (at + 2);
        const bool hex = ! rest.empty() && (rest[0] == 'x' || rest[0] == 'X');
        if (hex)
            rest.remove_prefix (1);
        const auto digits = rest.find_first_not_of (hex ? "0123456789abcdefABCDEF" : "0123456789");
        if (digits == 0 || digits == std::string_view::npos || digits > (hex ? 8u : 12u) || rest[digits] != ';')
            return false;
    }
    return true;
}

// The framework's number reader gathers an exponent's digits in a plain int, which a damaged
// file's long run of them overflows (undefined behaviour). A value with more than four
// significant exponent digits lies outside every range anyway, so it counts as no value.
bool hasRunawayExponent (const juce::var& value)
{
    if (! value.isString())
        return false;
    const auto text = value.toString().toStdString();
    for (auto e = text.find_first_of ("eE"); e != std::string::npos; e = text.find_first_of ("eE", e + 1))
    {
        auto at = e + 1;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        while (at < text.size() && text[at] == '0')
            ++at;
        int digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at, ++digits;
        if (digits > 4)
            return true;
    }
    return false;
}

// A value written as text must be a number and nothing else: the framework's reader takes what
// it can from the front of the text and 0 from none at all, so "abc" or an empty value would set
// a parameter to its lowest value instead of being no value. Read without the locale, as the
// framework writes numbers.
bool isNumberText (const juce::var& value)
{
    if (! value.isString())
        return true;
    const auto text = value.toString().trim().toStdString();
    double number = 0.0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), number);
    return ! text.empty() && error == std::errc() && end == text.data() + text.size();
}
} // namespace

bool isSafeToRead (const void* data, int sizeInBytes)
{
    const auto text = stateText (data, sizeInBytes);
    return stateTextIsUtf8 (data, sizeInBytes) && hasNoStrayInstruction (text) && hasOnlyWholeCharacterReferences (text);
}


// A damaged file can give an element the same attribute twice. The parameters take the first, but
// the next save would write the last, so only the first is kept.
void keepFirstOfRepeatedProperties (const juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        juce::NamedValueSet first;
        for (int i = 0; i < child.getNumProperties(); ++i)
            if (const auto name = child.getPropertyName (i); ! first.contains (name))
                first.set (name, child[name]);
        if (first.size() != child.getNumProperties())
        {
            child.removeAllProperties (nullptr);
            for (const auto& property : first)
                child.setProperty (property.name, property.value, nullptr);
        }
        keepFirstOfRepeatedProperties (child);
    }
}

// A project saved before some parameters existed leaves them where they are, and a value that is
// not a finite number (a damaged file: text that is no number, NaN, infinity) is no value at all: both keep the parameter's current value
// instead of resetting it, or of sending NaN into the engines.
void keepCurrentValuesWhereUnreadable (juce::ValueTree& restored, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    static const juce::Identifier paramType { "PARAM" }, idKey { "id" }, valueKey { "value" };

    for (auto* p : parameters)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;

        const auto current = parameter->convertFrom0to1 (parameter->getValue());
        bool found = false;
        // The framework takes a parameter's value from the first child carrying its id, whatever
        // that child's type, so every such child is checked, and any of them counts as present.
        for (auto child : restored)
        {
            if (child[idKey].toString() != parameter->getParameterID())
                continue;
            found = true;
            if (const auto& value = child[valueKey];
                child.hasProperty (valueKey) && (hasRunawayExponent (value) || ! isNumberText (value) || ! std::isfinite ((double) value)))
                child.setProperty (valueKey, current, nullptr);
        }

        if (! found)
            restored.appendChild (juce::ValueTree (paramType, { { idKey, parameter->getParameterID() }, { valueKey, current } }), nullptr);
    }
}
} // namespace savedstate
