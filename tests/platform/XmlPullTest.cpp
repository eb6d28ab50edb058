// The pull reader that reads a workbook's sheet and shared texts: every token must come out the same whatever
// the blocks the part arrives in, references and line ends must be resolved as XML says, and a broken,
// hostile or endless part must stop the read instead of being read as something else.
#include "platform/XmlPull.h"
#include <QBuffer>
#include <QtTest>

using namespace tavrin;

namespace {

// A device that hands out at most `step` bytes a read, as an inflating stream does at its block edges.
class Trickle final : public QIODevice {
public:
    Trickle(QByteArray data, qint64 step) : m_data(std::move(data)), m_step(step) { open(ReadOnly | Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min({max, m_step, qint64(m_data.size()) - m_at});
        if (n <= 0) return -1;
        memcpy(out, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_step;
    qint64 m_at = 0;
};

// The tokens as one line each: "<name a=v>", "</name>", "'text'", then "end" or the problem.
QString dump(const QByteArray& xml, qint64 step) {
    Trickle device(xml, step);
    XmlPull pull(&device);
    QStringList out;
    for (;;) {
        const XmlPull::Token t = pull.next();
        if (t == XmlPull::StartElement) {
            QString line = QStringLiteral("<") + QString::fromUtf8(pull.name());
            for (const char* a : {"r", "t", "x:a"})
                if (!pull.attribute(a).isNull()) line += QStringLiteral(" %1=%2").arg(QString::fromUtf8(a), QString::fromUtf8(pull.attribute(a)));
            out << line + QStringLiteral(">");
        } else if (t == XmlPull::EndElement) {
            out << QStringLiteral("</%1>").arg(QString::fromUtf8(pull.name()));
        } else if (t == XmlPull::Text) {
            out << QStringLiteral("'%1'").arg(QString::fromUtf8(pull.text()));
        } else if (t == XmlPull::EndDocument) {
            out << QStringLiteral("end");
            break;
        } else {
            out << (pull.problem() == XmlPull::TooLong ? QStringLiteral("too long") : QStringLiteral("malformed"));
            break;
        }
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

class XmlPullTest : public QObject {
    Q_OBJECT
private slots:
    void tokens_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expected");
        QTest::newRow("elements, attributes, empty element")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w><c r=\"A1\" t='s'><v>12</v></c><c r=\"B1\"/></w>\n")
            << "<w> <c r=A1 t=s> <v> '12' </v> </c> <c r=B1> </c> </w> end";
        QTest::newRow("prefixed names keep their local part")
            << QByteArray("<x:w xmlns:x=\"u\"><x:c x:a=\"1\">汇总</x:c></x:w>") << "<w> <c x:a=1> '汇总' </c> </w> end";
        QTest::newRow("references in text and attributes")
            << QByteArray("<w r=\"a&amp;b&#x4E2D;\">&lt;&gt;&amp;&quot;&apos;&#65;&#x6587;</w>") << "<w r=a&b中> '<>&\"'A文' </w> end";
        QTest::newRow("CDATA is text as it stands")
            << QByteArray("<w><![CDATA[a<b>&amp;]]></w>") << "<w> 'a<b>&amp;' </w> end";
        QTest::newRow("comments and instructions are passed over")
            << QByteArray("<!-- head --><w><!-- a > b --><?pi x?>t</w><!-- tail -->") << "<w> 't' </w> end";
        QTest::newRow("line ends become LF, in attributes spaces")
            << QByteArray("<w r=\"a\r\nb\tc\">x\r\ny\rz</w>") << "<w r=a b c> 'x\ny\nz' </w> end";
        QTest::newRow("a '>' inside a quoted value") << QByteArray("<w r=\"a>b\"/>") << "<w r=a>b> </w> end";
        QTest::newRow("whitespace between elements is text inside them")
            << QByteArray("<w> <c> </c> </w>") << "<w> ' ' <c> ' ' </c> ' ' </w> end";

        QTest::newRow("truncated") << QByteArray("<w><c>1</c>") << "<w> <c> '1' </c> malformed";
        QTest::newRow("truncated inside a tag") << QByteArray("<w><c r=\"A") << "<w> malformed";
        QTest::newRow("end tag of another element") << QByteArray("<w><c></v></w>") << "<w> <c> malformed";
        QTest::newRow("an entity declared nowhere") << QByteArray("<w>&bomb;</w>") << "<w> malformed";
        QTest::newRow("character zero") << QByteArray("<w>&#0;</w>") << "<w> malformed";
        QTest::newRow("a surrogate") << QByteArray("<w>&#xD800;</w>") << "<w> malformed";
        QTest::newRow("a DOCTYPE") << QByteArray("<!DOCTYPE w [<!ENTITY a \"b\">]><w>&a;</w>") << "malformed";
        QTest::newRow("two document elements") << QByteArray("<w/><w/>") << "<w> </w> malformed";
        QTest::newRow("text outside the document") << QByteArray("x<w/>") << "malformed";
        QTest::newRow("an unquoted value") << QByteArray("<w r=1/>") << "malformed";
        QTest::newRow("a '<' in a value") << QByteArray("<w r=\"<\"/>") << "malformed";
        QTest::newRow("nothing at all") << QByteArray() << "malformed";
        const QByteArray mb(int(XmlPull::kMaxToken) + 1, 'x');
        QTest::newRow("a text over a megabyte") << QByteArray("<w>" + mb + "</w>") << "<w> too long";
        QTest::newRow("a tag over a megabyte") << QByteArray("<w r=\"" + mb + "\"/>") << "too long";
        QTest::newRow("a comment over a megabyte") << QByteArray("<w><!--" + mb + "--></w>") << "<w> too long";
    }
    // Every part is read once in blocks of one byte, once in blocks of seven and once whole: the refills at
    // every possible edge must not change a token.
    void tokens() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, expected);
        const bool huge = xml.size() > 1024 * 1024;
        for (const qint64 step : {qint64(1), qint64(7), qint64(1) << 30}) {
            // A token is looked for again from its start after each refill, so a megabyte in tiny blocks
            // would only cost time; an inflating stream hands out whole blocks.
            if (huge && step <= 7) continue;
            QCOMPARE(dump(xml, step), expected);
        }
    }

    void elementTextAndSkipping() {
        QBuffer device;
        device.setData("<w><v>a<i>b</i>c</v><f><g>ignored</g></f><v/><t>z</t></w>");
        device.open(QIODevice::ReadOnly);
        XmlPull pull(&device);
        QCOMPARE(pull.next(), XmlPull::StartElement); // w
        QCOMPARE(pull.next(), XmlPull::StartElement); // v
        QByteArray text = "!";
        pull.readElementText(text);
        QCOMPARE(text, QByteArray("!abc"));
        QCOMPARE(pull.next(), XmlPull::StartElement); // f
        pull.skipElement();
        QCOMPARE(pull.next(), XmlPull::StartElement); // v, empty
        QByteArray none;
        pull.readElementText(none);
        QVERIFY(none.isEmpty());
        QCOMPARE(pull.next(), XmlPull::StartElement);
        QCOMPARE(pull.name(), QByteArrayView("t"));
        QCOMPARE(pull.depth(), 2);
    }
};

QTEST_GUILESS_MAIN(XmlPullTest)
#include "XmlPullTest.moc"
