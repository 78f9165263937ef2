#pragma once
#include <QString>
#include <cstddef>

namespace vantrel {

// Turns the bytes a Jet file stores for a text or memo value into a string, counting every
// place that could not be decoded (each becomes U+FFFD) so that no changed value goes
// unreported. Jet 3 text is in a code page (iconv); Jet 4 text is UCS-2, optionally in
// Jet's "compressed unicode" form.
class TextDecoder {
public:
    struct Result {
        QString text;
        int replaced = 0;
    };

    // A code-page decoder; throws Error when iconv does not know the name.
    explicit TextDecoder(const QString &encoding);
    ~TextDecoder();
    TextDecoder(const TextDecoder &) = delete;
    TextDecoder &operator=(const TextDecoder &) = delete;

    Result decode(const unsigned char *data, std::size_t size) const;

    // True when iconv can convert from the named encoding.
    static bool isKnown(const QString &encoding);
    // Jet 4 text: UCS-2 little-endian, or compressed when it starts with FF FE. Surrogate
    // pairs become the character they encode; a lone surrogate counts as not decodable.
    static Result decodeUnicode(const unsigned char *data, std::size_t size);

private:
    void *m_iconv; // iconv_t
};

} // namespace vantrel
