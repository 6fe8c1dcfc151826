#include "processor/SavedState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "presets/Bank.h"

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

// The bytes the framework's reader is given: the wrapper's length, or what the blob holds after it.
size_t textBytes (int sizeInBytes, const void* data)
{
    if (sizeInBytes <= 8)
        return 0;
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    return length <= 0 ? 0 : (size_t) std::min (length, sizeInBytes - 8);
}

// The text of the framework's binary wrapper, as far as its XML reader will read it.
std::string_view stateText (const void* data, int sizeInBytes)
{
    const auto bytes = textBytes (sizeInBytes, data);
    if (bytes == 0)
        return {};
    const std::string_view text (static_cast<const char*> (data) + 8, bytes);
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

// The length of the numeric character reference at the start of `text` ("&#" and up to twelve
// decimal digits, or "&#x" and up to eight hexadecimal ones, then ';', as ours are written), or 0
// when it is not whole.
size_t wholeNumericReference (std::string_view text)
{
    auto rest = text.substr (2);
    const bool hex = ! rest.empty() && (rest[0] == 'x' || rest[0] == 'X');
    if (hex)
        rest.remove_prefix (1);
    const auto digits = rest.find_first_not_of (hex ? "0123456789abcdefABCDEF" : "0123456789");
    if (digits == 0 || digits == std::string_view::npos || digits > (hex ? 8u : 12u) || rest[digits] != ';')
        return 0;
    return 2 + (hex ? 1 : 0) + digits + 1;
}

// The reader steps over whatever follows a numeric character reference that does not end in ';',
// past the end of the text when the reference ends it.
bool hasOnlyWholeCharacterReferences (std::string_view text)
{
    for (auto at = text.find ("&#"); at != std::string_view::npos; at = text.find ("&#", at + 2))
        if (wholeNumericReference (text.substr (at)) == 0)
            return false;
    return true;
}

// The framework's XML reader goes one call deeper for every level of nesting, and so does the
// value tree made from what it reads: some 30000 levels overflow the stack and take the host down
// (and 10000 already take over a second). Ours have two, the root and its PARAM children.
constexpr int deepestNesting = 8;

// Ours are some 2 KB: a state a thousand times larger is no state of ours, and the reader would
// spend seconds and gigabytes on it (100 MB of it took 11 s and 3.7 GB).
constexpr size_t largestText = 1 << 20;

// Follows the markup the way the framework's reader does, in one pass, to find how deep it nests:
// the declaration, comments and processing instructions are skipped where the reader skips them,
// attribute values, character data and references are read as it reads them. Wherever the two
// could part (characters beyond ASCII inside a tag, which the reader may take as white space or
// letters as the locale has it; a reference it would look up by jumping to the next ';'), or where
// the reader would stop with an error anyway, the state is refused. A document type declaration
// is refused too: the reader parses its entities as markup, nested as deep as they like, out of
// sight of the text.
class NestingScan
{
public:
    explicit NestingScan (std::string_view textIn) : text (textIn) {}

    bool staysWithin (int deepest);

private:
    enum class Tag
    {
        open,   // "<name ...>": what follows is its content
        closed, // "<name .../>", or cut short by a value without quotes, where the reader ends it
        broken, // the reader would stop with an error, or the scan could not follow it
    };

    static bool isSpace (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isNameCharacter (char c);
    static bool isAscii (char c) { return (unsigned char) c < 0x80; }
    bool startsWith (std::string_view s) const { return text.substr (at, s.size()) == s; }
    bool skipPast (std::string_view end, size_t from);

    // White space, comments and processing instructions, which the reader skips between markup.
    bool skipSpace();
    bool skipName();

    // A reference the reader reads whole: a numeric one, or a name and its ';' (it knows five
    // names, and keeps any other as it is). Before a name without its ';' it would jump to the next
    // ';' wherever that is, inside markup or out, where the scan could not follow.
    bool skipReference();

    // Text up to the next '<'; false when the text ends first, where the reader finds its tags
    // unmatched.
    bool skipCharacterData();

    bool skipQuotedValue();

    // From the '<' of a start tag to the end of the tag, as the reader reads its name and attributes.
    Tag startTag();

    std::string_view text;
    size_t at = 0;
};

bool NestingScan::staysWithin (int deepest)
{
    if (! skipSpace() || ! startsWith ("<") || startsWith ("<!"))
        return false;
    // The open elements around the start tag at hand, whose element is one level deeper.
    for (int depth = 0;;)
    {
        if (depth == deepest)
            return false;
        switch (startTag())
        {
            case Tag::broken:
                return false;
            case Tag::closed:
                if (depth == 0)
                    return true; // the reader reads nothing after the root
                break;
            case Tag::open:
                ++depth;
                break;
        }

        // The content that follows, up to the next start tag.
        for (;;)
        {
            if (! skipCharacterData())
                return false;
            if (startsWith ("<!--") || startsWith ("<?"))
            {
                if (! skipSpace())
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>", 9))
                    return false;
            }
            else if (startsWith ("</"))
            {
                // The reader takes any end tag as the one it waits for; without its '>', every
                // open element ends there.
                if (--depth == 0 || ! skipPast (">", 2))
                    return true;
            }
            else if (startsWith ("<!"))
                return false;
            else
                break;
        }
    }
}

bool NestingScan::isNameCharacter (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
}

bool NestingScan::skipPast (std::string_view end, size_t from)
{
    const auto found = text.find (end, at + from);
    if (found == std::string_view::npos)
        return false;
    at = found + end.size();
    return true;
}

bool NestingScan::skipSpace()
{
    for (;;)
    {
        while (at < text.size() && isSpace (text[at]))
            ++at;
        if (startsWith ("<!--"))
        {
            if (! skipPast ("-->", 4))
                return false;
        }
        else if (startsWith ("<?"))
        {
            if (! skipPast ("?>", 2))
                return false;
        }
        else
            return true;
    }
}

bool NestingScan::skipName()
{
    const auto start = at;
    while (at < text.size() && isNameCharacter (text[at]))
        ++at;
    return at > start;
}

bool NestingScan::skipReference()
{
    const auto rest = text.substr (at);
    if (rest.substr (0, 2) == "&#")
    {
        const auto length = wholeNumericReference (rest);
        at += length;
        return length > 0;
    }
    size_t end = 1;
    while (end < rest.size() && isNameCharacter (rest[end]))
        ++end;
    if (end == rest.size() || rest[end] != ';')
        return false;
    at += end + 1;
    return true;
}

bool NestingScan::skipCharacterData()
{
    for (;;)
    {
        at = text.find_first_of ("<&", at);
        if (at == std::string_view::npos)
            return false;
        if (text[at] == '<')
            return true;
        if (! skipReference())
            return false;
    }
}

bool NestingScan::skipQuotedValue()
{
    const char quote[] { text[at++], '&', 0 };
    for (;;)
    {
        at = text.find_first_of (quote, at);
        if (at == std::string_view::npos)
            return false;
        if (text[at] == quote[0])
        {
            ++at;
            return true;
        }
        if (! skipReference())
            return false;
    }
}

NestingScan::Tag NestingScan::startTag()
{
    ++at;
    if (! skipName() && ! (skipSpace() && skipName()))
        return Tag::broken;
    for (;;)
    {
        if (! skipSpace())
            return Tag::broken;
        if (startsWith ("/>"))
        {
            at += 2;
            return Tag::closed;
        }
        if (startsWith (">"))
        {
            ++at;
            return Tag::open;
        }
        if (! skipName() || ! skipSpace() || ! startsWith ("="))
            return Tag::broken;
        ++at;
        if (! skipSpace())
            return Tag::broken;
        if (at < text.size() && (text[at] == '"' || text[at] == '\''))
        {
            if (! skipQuotedValue())
                return Tag::broken;
        }
        else
            return at < text.size() && ! isAscii (text[at]) ? Tag::broken : Tag::closed;
    }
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

// What we write: the index in decimal digits, nothing else. "1e9" would be read as 1 and "3.7" as
// 3, so the host would show a preset the settings are not; such an index counts as none.
std::optional<int> presetIndex (const juce::String& text, int presetCount)
{
    const auto digits = text.toStdString();
    int index = -1;
    const auto [end, error] = std::from_chars (digits.data(), digits.data() + digits.size(), index);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || digits[0] == '-' || index >= presetCount)
        return std::nullopt;
    return index;
}

// A value written as text that is no finite number, or whose exponent the framework's reader
// would overflow on, is no value at all: the parameter keeps what it has.
juce::var readableOrCurrent (const juce::String& text, const juce::RangedAudioParameter& parameter)
{
    const juce::var value (text);
    if (hasRunawayExponent (value) || ! isNumberText (value) || ! std::isfinite ((double) value))
        return parameter.convertFrom0to1 (parameter.getValue());
    return value;
}
} // namespace

bool isSafeToRead (const void* data, int sizeInBytes)
{
    if (textBytes (sizeInBytes, data) > largestText)
        return false;
    const auto text = stateText (data, sizeInBytes);
    return stateTextIsUtf8 (data, sizeInBytes) && hasNoStrayInstruction (text) && hasOnlyWholeCharacterReferences (text)
           && NestingScan (text).staysWithin (deepestNesting);
}

juce::ValueTree restoredTree (const juce::XmlElement& xml, const juce::Identifier& type, int presetCount,
                              const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    static const juce::Identifier paramType { "PARAM" }, idKey { "id" }, valueKey { "value" };
    static const juce::String presetKey { presets::Bank::presetProperty.toString() };

    juce::ValueTree restored (type);
    if (xml.hasAttribute (presetKey))
        if (const auto index = presetIndex (xml.getStringAttribute (presetKey), presetCount))
            restored.setProperty (presets::Bank::presetProperty, *index, nullptr);

    // The parameters not met yet. The framework would take a parameter's value from the last
    // element carrying its id, of whatever type; the first PARAM counts here, and the children keep
    // the order the state gives them, so a state of ours saves back byte for byte.
    std::map<juce::String, juce::RangedAudioParameter*> unmet;
    for (auto* p : parameters)
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            unmet[parameter->getParameterID()] = parameter;

    for (const auto* element : xml.getChildIterator())
    {
        if (element->getTagName() != paramType.toString())
            continue;
        const auto found = unmet.find (element->getStringAttribute (idKey));
        if (found == unmet.end())
            continue;
        juce::ValueTree child (paramType, { { idKey, found->first } });
        // No value at all gives the parameter its default, as the framework has it.
        if (element->hasAttribute (valueKey))
            child.setProperty (valueKey, readableOrCurrent (element->getStringAttribute (valueKey), *found->second), nullptr);
        restored.appendChild (child, nullptr);
        unmet.erase (found);
    }

    // A project saved before some parameters existed leaves them where they are.
    for (auto* p : parameters)
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p); parameter != nullptr && unmet.count (parameter->getParameterID()) > 0)
            restored.appendChild (juce::ValueTree (paramType, { { idKey, parameter->getParameterID() },
                                                                { valueKey, parameter->convertFrom0to1 (parameter->getValue()) } }),
                                  nullptr);
    return restored;
}
} // namespace savedstate
