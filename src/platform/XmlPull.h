#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QVarLengthArray>
#include <string>
#include <vector>

namespace tavrin {

// A pull reader for the large parts of a workbook (a sheet, the shared texts), which hold millions of
// elements: it reads UTF-8 bytes in blocks and hands out names and texts as bytes, so an element costs a scan
// and no string objects. It reads what those parts hold: elements, attributes, text with the five named and
// the numeric character references, CDATA, comments and processing instructions. It checks that the
// document is whole and its tags nest, refuses a DOCTYPE (a workbook has none, and entity declarations are
// how XML bombs are made) and refuses any single tag or text over a megabyte, so a part never makes it hold
// more than that beyond its block.
class XmlPull {
public:
    enum Token { StartElement, EndElement, Text, EndDocument, Invalid };
    enum Problem { NoProblem, Malformed, TooLong };

    explicit XmlPull(QIODevice* device);

    // The next token. Text outside the document element is not reported (it may only be blank); an empty
    // element gives its start and its end. Invalid and EndDocument repeat once reached.
    Token next();

    // The local name (without a namespace prefix) of the element just started or ended.
    QByteArrayView name() const { return m_name; }
    // An attribute of the element just started, by its name as written, with references resolved; empty when
    // it has none. Valid until the next call of next().
    QByteArrayView attribute(QByteArrayView qualifiedName) const;
    // The decoded text of a Text token (UTF-8). Valid until the next call of next().
    const QByteArray& text() const { return m_text; }
    // How many elements are open, the one just started included.
    int depth() const { return m_depth; }

    // Standing on a start element: appends the text of everything inside it to out, reading up to and
    // including its end.
    void readElementText(QByteArray& out);
    // Standing on a start element: reads past its end.
    void skipElement();

    Problem problem() const { return m_problem; }

    static constexpr qsizetype kMaxToken = 1024 * 1024;

private:
    Token fail(Problem p);
    bool fill();
    qsizetype findInBuffer(qsizetype from, QByteArrayView what) const;
    qsizetype tagEnd(qsizetype from) const;
    Token readMarkup();
    Token tag();
    Token startTag(qsizetype end);
    Token endTag(qsizetype end);

    struct Attribute {
        QByteArrayView name, value;
    };

    QIODevice* m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    bool m_rootSeen = false;
    bool m_pendingEnd = false;
    int m_depth = 0;
    Problem m_problem = NoProblem;
    Token m_last = Text;
    QByteArrayView m_name;
    QByteArray m_text;
    QVarLengthArray<Attribute, 8> m_attributes;
    std::vector<QByteArray> m_decoded; // values that had references or line ends to resolve
    std::vector<std::string> m_open; // qualified names of the open elements, reused as the depth moves
};

} // namespace tavrin
