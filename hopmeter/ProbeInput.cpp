#include "ProbeInput.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <cctype>

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A JSON string or null as text; nothing for any other kind of value.
std::optional<std::string> textOf(const nlohmann::ordered_json &value)
{
    if (value.is_null())
        return std::string();
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

std::optional<wireguard::Bytes> decodeBase64(const std::string &text)
{
    wireguard::Bytes out(text.size());
    std::size_t length = 0;
    if (!text.empty() &&
        sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

std::optional<wireguard::Key> asKey(const wireguard::Bytes &bytes)
{
    if (bytes.size() != wireguard::keySize)
        return std::nullopt;
    wireguard::Key key;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

} // namespace

std::optional<ProbeInput> ProbeInput::parse(std::string_view text)
{
    text = text.substr(0, inputLimit);
    nlohmann::ordered_json document;
    try {
        // Not strict: reading stops after the first complete value and what follows is
        // ignored. (Read from the text itself: a string stream would cost the program the
        // set-up of the C++ locale, a good part of a millisecond at its start.)
        nlohmann::detail::json_sax_dom_parser<nlohmann::ordered_json> builder(document);
        nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &builder,
                                          nlohmann::ordered_json::input_format_t::json, false);
    } catch (const nlohmann::ordered_json::exception &) {
        return std::nullopt;
    }
    if (!document.is_object())
        return std::nullopt;

    // Later keys override earlier ones that differ only in letter case.
    std::string fields[4];
    const char *names[4] = {"private", "public", "psk", "endpoint"};
    for (const auto &[key, value] : document.items()) {
        const std::string name = lowerCase(key);
        for (int i = 0; i < 4; ++i) {
            if (name == names[i]) {
                const auto valueText = textOf(value);
                if (!valueText)
                    return std::nullopt;
                fields[i] = *valueText;
            }
        }
    }

    std::optional<wireguard::Bytes> decoded[3];
    for (int i = 0; i < 3; ++i) {
        decoded[i] = decodeBase64(fields[i]);
        if (!decoded[i])
            return std::nullopt;
    }
    ProbeInput input;
    const auto privateKey = asKey(*decoded[0]);
    const auto publicKey = asKey(*decoded[1]);
    if (!privateKey || !publicKey)
        return std::nullopt;
    input.privateKey = *privateKey;
    input.publicKey = *publicKey;
    if (!decoded[2]->empty()) {
        input.presharedKey = asKey(*decoded[2]);
        if (!input.presharedKey)
            return std::nullopt;
    }
    input.endpoint = fields[3];
    sodium_memzero(decoded[0]->data(), decoded[0]->size());
    return input;
}
