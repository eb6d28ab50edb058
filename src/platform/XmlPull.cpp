/*
 * Turns a byte stream into tokens on demand. next() refills a sliding buffer through fill(), sends
 * markup to readMarkup() and tag(), and hands out text and names as views or reused byte arrays.
 * startTag() and endTag() keep a stack of qualified names, so each end tag must match the
 * innermost open one. The first error is latched, and every later call returns Invalid. Views
 * point into m_buffer, which fill() compacts, so they last only until the next call.
 * readElementText() and skipElement() drive next() until the depth falls below where they began.
 */
#include "XmlPull.h"
#include <algorithm>
#include <cstring>

namespace tavrin {

namespace {

// Size of each device read; the constructor reserves room for two blocks, so a compacted remainder
// plus one new block usually fits without growing.
constexpr qsizetype kBlock = 64 * 1024;

// The four whitespace characters of XML; other control bytes count as part of a name or text.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Encodes one code point as UTF-8 by its range, e.g. 0x4E2D becomes E4 B8 AD. Callers pass only
// values from 1 to 0x10FFFF that are not surrogates, as checked in decodeInto.
void appendUtf8(QByteArray& out, char32_t u) {
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xF0 | (u >> 18));
        out += char(0x80 | ((u >> 12) & 0x3F));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

// Appends raw XML text to out with its references resolved and its line ends made "\n", as an XML reader
// must; an attribute value also has its tabs and line ends made spaces. False for a reference XML does not
// know (a workbook declares no entities of its own).
bool decodeInto(QByteArrayView raw, QByteArray& out, bool attribute) {
    // Copies plain runs in one append and stops only at '&', CR, and in attributes also tab and
    // LF. For example, text "a&amp;b" gives "a&b", and attribute "x\r\ny" gives "x y".
    const char* p = raw.data();
    const char* const end = p + raw.size();
    while (p < end) {
        const char* run = p;
        while (p < end && *p != '&' && *p != '\r' && !(attribute && (*p == '\t' || *p == '\n')))
            ++p;
        out.append(run, p - run);
        if (p == end) break;
        if (*p != '&') {
            if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p; // CR LF is one line end
            out += attribute ? ' ' : '\n';
            ++p;
            continue;
        }
        // The reference ends at the first ';' after '&'; a bare '&' with no ';' later in the run
        // is refused.
        const char* semi = static_cast<const char*>(memchr(p, ';', size_t(end - p)));
        if (!semi) return false;
        const QByteArrayView ref(p + 1, semi - p - 1);
        if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "amp") out += '&';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else if (ref.size() >= 2 && ref.at(0) == '#') {
            bool ok = false;
            const bool hex = ref.at(1) == 'x';
            const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
            // Only digits are accepted after "#" or "#x": "&#;" falls to the final else branch,
            // and "&#x;" and "&#+5;" are refused here, before the conversion sees them.
            if (digits.isEmpty() || digits.at(0) == '+' || digits.at(0) == '-') return false;
            const qulonglong u = digits.toULongLong(&ok, hex ? 16 : 10);
            // Refuses zero, values past the Unicode range and surrogate halves, so appendUtf8 only
            // ever gets a real character.
            if (!ok || u == 0 || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
            appendUtf8(out, char32_t(u));
        } else {
            return false;
        }
        p = semi + 1;
    }
    return true;
}

// Drops the namespace prefix: "x:c" gives "c", and a name without a colon is returned whole.
QByteArrayView localName(QByteArrayView qualified) {
    const qsizetype colon = qualified.lastIndexOf(':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

} // namespace

// The device is only read from and is not owned; the caller keeps it open for as long as next() is
// called.
XmlPull::XmlPull(QIODevice* device) : m_device(device) { m_buffer.reserve(2 * kBlock); }

// Keeps the first problem found and makes Invalid the last token, which next() then returns on
// every later call.
XmlPull::Token XmlPull::fail(Problem p) {
    if (m_problem == NoProblem) m_problem = p;
    return m_last = Invalid;
}

// Keeps what is not read yet at the front of the buffer and adds a block after it; false when the device has
// nothing more.
bool XmlPull::fill() {
    // m_atEnd is set once a read gives nothing, so a finished device is not read again. A failed
    // read (-1) counts as the end.
    if (m_atEnd) return false;
    // Compacting moves unread bytes to offset 0. For example, with m_pos at 60000 in 65536 bytes,
    // 5536 bytes move to the front. Any view taken earlier becomes stale, which is why views last
    // only until next().
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + kBlock);
    const qint64 n = m_device->read(m_buffer.data() + had, kBlock);
    m_buffer.resize(had + std::max<qint64>(n, 0));
    if (n <= 0) m_atEnd = true;
    return n > 0;
}

// A single byte is found with memchr, the common case of "<"; longer closers such as "-->" use
// indexOf.
qsizetype XmlPull::findInBuffer(qsizetype from, QByteArrayView what) const {
    if (what.size() == 1) {
        const void* at = memchr(m_buffer.constData() + from, what.front(), size_t(m_buffer.size() - from));
        return at ? static_cast<const char*>(at) - m_buffer.constData() : -1;
    }
    return QByteArrayView(m_buffer).indexOf(what, from);
}

// The '>' that closes the tag at m_pos, skipping any inside quoted attribute values; -1 when the buffer does not
// hold it yet.
qsizetype XmlPull::tagEnd(qsizetype from) const {
    // A '>' inside a quoted value does not end the tag: in <c a="x>y"> the scan skips the first
    // '>' and returns the second.
    const char* data = m_buffer.constData();
    char quote = 0;
    for (qsizetype i = from; i < m_buffer.size(); ++i) {
        const char c = data[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return -1;
}

XmlPull::Token XmlPull::next() {
    // Once the end or an error is reached, the same token is returned without reading further.
    if (m_last == Invalid || m_last == EndDocument) return m_last;
    // A self-closing element was reported as StartElement at its full depth; its EndElement comes
    // on this call, without reading input.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        --m_depth;
        return m_last = EndElement;
    }
    for (;;) {
        // Input ran out: any still-open element, or no document element at all, makes the document
        // incomplete.
        if (m_pos >= m_buffer.size() && !fill()) {
            if (m_depth > 0 || !m_rootSeen) return fail(Malformed);
            return m_last = EndDocument;
        }
        if (m_buffer.at(m_pos) == '<') {
            const Token t = readMarkup();
            // readMarkup uses EndDocument to mean the markup was skipped, so the loop goes on to
            // the next token.
            if (t != EndDocument) return m_last = t; // EndDocument stands for a comment or instruction passed over
            continue;
        }
        // Text runs to the next '<' (or to the end of the part, which is then broken unless it is blank).
        qsizetype lt;
        // Refills until a '<' is buffered, refusing with TooLong once the pending text passes
        // kMaxToken, so the buffer stays bounded.
        while ((lt = findInBuffer(m_pos, "<")) < 0 && !m_atEnd) {
            if (m_buffer.size() - m_pos > kMaxToken) return fail(TooLong);
            fill();
        }
        // With no '<' left, the text runs to the end of the data.
        if (lt < 0) lt = m_buffer.size();
        if (lt - m_pos > kMaxToken) return fail(TooLong);
        const QByteArrayView raw(m_buffer.constData() + m_pos, lt - m_pos);
        m_pos = lt;
        // Outside the document element only whitespace may appear; it is dropped, and anything
        // else is Malformed.
        if (m_depth == 0) {
            for (const char c : raw)
                if (!isSpace(c)) return fail(Malformed);
            continue;
        }
        // m_text is reused between tokens, so its capacity stays and a text costs no allocation in
        // the usual case.
        m_text.resize(0);
        if (!decodeInto(raw, m_text, false)) return fail(Malformed);
        return m_last = Text;
    }
}

// The markup at m_pos. EndDocument here means a comment or processing instruction that was passed over.
XmlPull::Token XmlPull::readMarkup() {
    // Two bytes are enough to tell a tag from "<?" or "<!". A lone "<" at the end leaves second as
    // '\0', and tag() then fails because no '>' is found.
    while (m_buffer.size() - m_pos < 2 && !m_atEnd)
        fill();
    const char second = m_buffer.size() - m_pos >= 2 ? m_buffer.at(m_pos + 1) : '\0';
    if (second != '?' && second != '!') return tag();
    // Enough bytes to tell the kinds of markup apart.
    while (m_buffer.size() - m_pos < 9 && !m_atEnd)
        fill();
    // Up to nine bytes, the length of "<![CDATA[", the longest opener compared below.
    const QByteArrayView head = QByteArrayView(m_buffer).sliced(m_pos, std::min<qsizetype>(9, m_buffer.size() - m_pos));
    // Searches for the closer only after the opener, so "<!-->" does not count as a closed
    // comment. Returns -2 for too long and -1 when the input ends first.
    auto until = [&](QByteArrayView opener, QByteArrayView closer) -> qsizetype {
        qsizetype end;
        while ((end = findInBuffer(m_pos + opener.size(), closer)) < 0 && !m_atEnd) {
            if (m_buffer.size() - m_pos > kMaxToken) return -2;
            fill();
        }
        if (end >= 0 && end - m_pos > kMaxToken) return -2;
        return end;
    };
    // Comments and processing instructions are dropped, the XML declaration among them.
    if (head.startsWith("<?") || head.startsWith("<!--")) {
        const bool comment = head.startsWith("<!--");
        const qsizetype end = until(comment ? "<!--" : "<?", comment ? "-->" : "?>");
        if (end < 0) return fail(end == -2 ? TooLong : Malformed);
        m_pos = end + (comment ? 3 : 2);
        return EndDocument;
    }
    if (head.startsWith("<![CDATA[")) {
        const qsizetype end = until("<![CDATA[", "]]>");
        if (end < 0) return fail(end == -2 ? TooLong : Malformed);
        // A CDATA section is text, so it is allowed only inside the document element.
        if (m_depth == 0) return fail(Malformed);
        m_text.resize(0);
        // The content is taken as it stands, but its line ends are made "\n" like any text; it holds no '&'
        // to resolve unless written so, and then it means the character itself.
        const QByteArrayView raw = QByteArrayView(m_buffer).sliced(m_pos + 9, end - m_pos - 9);
        // Turns CR and CR LF into one "\n" and copies every other byte unchanged, '&' included.
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw.at(i) == '\r') {
                m_text += '\n';
                if (i + 1 < raw.size() && raw.at(i + 1) == '\n') ++i;
            } else {
                m_text += raw.at(i);
            }
        }
        m_pos = end + 3;
        return Text;
    }
    // Any other "<!" markup is refused.
    return fail(Malformed); // a DOCTYPE or worse
}

// The search starts after '<'. Incomplete tags refill under the same kMaxToken bound as text.
XmlPull::Token XmlPull::tag() {
    qsizetype end;
    while ((end = tagEnd(m_pos + 1)) < 0 && !m_atEnd) {
        if (m_buffer.size() - m_pos > kMaxToken) return fail(TooLong);
        fill();
    }
    if (end < 0) return fail(Malformed);
    if (end - m_pos > kMaxToken) return fail(TooLong);
    // "</" starts an end tag; anything else is a start tag, with its name checked in startTag.
    return m_buffer.at(m_pos + 1) == '/' ? endTag(end) : startTag(end);
}

// Attribute names and plain values are views into m_buffer, so an element with ordinary attributes
// copies nothing.
XmlPull::Token XmlPull::startTag(qsizetype end) {
    const char* const data = m_buffer.constData();
    qsizetype i = m_pos + 1;
    // A name runs until whitespace or one of the delimiters, so "<a/>" and "<a b='1'>" give the
    // name "a".
    auto nameEnd = [&](qsizetype from) {
        while (from < end && !isSpace(data[from]) && data[from] != '/' && data[from] != '=' && data[from] != '>' &&
               data[from] != '<' && data[from] != '"' && data[from] != '\'')
            ++from;
        return from;
    };
    const qsizetype n = nameEnd(i);
    // "<>" and "< a>" have no name right after '<'.
    if (n == i) return fail(Malformed);
    const QByteArrayView qualified(data + i, n - i);
    i = n;
    m_attributes.clear();
    m_decoded.clear();
    bool empty = false;
    for (;;) {
        while (i < end && isSpace(data[i]))
            ++i;
        if (i == end) break;
        // '/' is allowed only as the last byte before '>', marking an empty element.
        if (data[i] == '/') {
            if (i + 1 != end) return fail(Malformed);
            empty = true;
            break;
        }
        const qsizetype a = nameEnd(i);
        if (a == i) return fail(Malformed);
        const QByteArrayView attrName(data + i, a - i);
        i = a;
        while (i < end && isSpace(data[i]))
            ++i;
        // Every attribute needs '=' and a quoted value; there are no bare attribute names.
        if (i == end || data[i] != '=') return fail(Malformed);
        ++i;
        while (i < end && isSpace(data[i]))
            ++i;
        if (i == end || (data[i] != '"' && data[i] != '\'')) return fail(Malformed);
        const char quote = data[i++];
        // tagEnd has already paired the quotes, so the matching quote lies before end.
        const char* close = static_cast<const char*>(memchr(data + i, quote, size_t(end - i)));
        if (!close) return fail(Malformed);
        QByteArrayView value(data + i, close - (data + i));
        // A raw '<' is not allowed in a value, even inside quotes.
        if (value.contains('<')) return fail(Malformed);
        // Values are decoded into m_decoded only when they hold a reference or a tab or line end;
        // others stay views.
        if (value.contains('&') || value.contains('\t') || value.contains('\n') || value.contains('\r')) {
            m_decoded.emplace_back();
            if (!decodeInto(value, m_decoded.back(), true)) return fail(Malformed);
            value = m_decoded.back();
        }
        m_attributes.append({attrName, value});
        i = (close - data) + 1;
    }
    // The first element at depth 0 is the root; a second one at that depth is refused.
    if (m_depth == 0) {
        if (m_rootSeen) return fail(Malformed); // a second document element
        m_rootSeen = true;
    }
    // m_open grows only past the deepest level reached so far; the strings at each level are
    // reused for later elements.
    if (int(m_open.size()) <= m_depth) m_open.emplace_back();
    m_open[size_t(m_depth)].assign(qualified.data(), size_t(qualified.size()));
    ++m_depth;
    m_name = localName(qualified);
    m_pos = end + 1;
    m_pendingEnd = empty;
    return StartElement;
}

// Trailing whitespace is trimmed, so "</a >" matches "a". The comparison uses the full qualified
// name, prefix included.
XmlPull::Token XmlPull::endTag(qsizetype end) {
    QByteArrayView qualified = QByteArrayView(m_buffer).sliced(m_pos + 2, end - m_pos - 2);
    while (!qualified.isEmpty() && isSpace(qualified.back()))
        qualified.chop(1);
    if (m_depth == 0) return fail(Malformed);
    // The end tag must name the innermost open element exactly.
    const std::string& open = m_open[size_t(m_depth - 1)];
    if (qualified != QByteArrayView(open.data(), qsizetype(open.size()))) return fail(Malformed);
    --m_depth;
    m_name = localName(qualified);
    m_pos = end + 1;
    return EndElement;
}

// A linear scan by the name as written. A missing attribute and an empty value both give an empty
// view.
QByteArrayView XmlPull::attribute(QByteArrayView qualifiedName) const {
    for (const Attribute& a : m_attributes)
        if (a.name == qualifiedName) return a.value;
    return {};
}

// depth counts the start element just read. Nested elements raise and lower the depth again, and
// only this element's own end takes it below depth. For example, a <si> at depth 3 collects the
// text of an inner <t> and stops at </si>.
void XmlPull::readElementText(QByteArray& out) {
    const int depth = m_depth;
    for (Token t = next(); t != Invalid && t != EndDocument; t = next()) {
        if (t == Text) out += m_text;
        else if (t == EndElement && m_depth < depth) break;
    }
}

// Uses the same depth rule as readElementText but keeps no text; it also stops on Invalid or
// EndDocument.
void XmlPull::skipElement() {
    const int depth = m_depth;
    for (Token t = next(); t != Invalid && t != EndDocument; t = next())
        if (t == EndElement && m_depth < depth) break;
}

} // namespace tavrin
